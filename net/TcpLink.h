#pragma once
// One outgoing TCP connection, opened by host name and port (waiting for
// it, or over a connect its owner ran without waiting), then polled without
// ever blocking. What the socket cannot take at once is kept and sent as it
// drains, so that a send is never cut: it arrives whole, or the link ends.
// Failures are silent: they show only as isConnected() turning false, and a
// connect that failed also as failure().

#include "net/StreamLink.h"

#include <cstddef>
#include <memory>
#include <string>

namespace platform {
class ConnectAttempt;
}

class TcpLink : public StreamLink {
public:
    // Long enough for a slow hub across the world, short enough that a
    // host that never answers does not freeze a console for long.
    static constexpr int DefaultConnectTimeLimitMs = 8000;
    // Room for a large HTTP post or many hub lines ahead of a slow reader.
    static constexpr size_t UnsentLimit = 64 * 1024 * 1024;

    // Resolves and connects, blocking for at most connectTimeLimitMs, then
    // receives once. Only the low 16 bits of port are used.
    TcpLink(const char* host, int port, int connectTimeLimitMs = DefaultConnectTimeLimitMs);
    // The link over an attempt that has ended (a connect the owner ran
    // without waiting), connected or failed as the attempt left it; then
    // receives once, as the connecting constructor does.
    explicit TcpLink(platform::ConnectAttempt& ended);
    // A link that never connected: for owners fed their bytes another way.
    TcpLink();
    ~TcpLink() override;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    bool isConnected() const override;
    // Why the connection could not be made ("Connection refused", "Host not
    // found", "Timed out", ...); empty when it was made, even after it was
    // lost or closed.
    const std::string& failure() const override;
    // One non-blocking receive of at most 4096 bytes into the buffer.
    void receive() override;
    // One non-blocking receive of at most `most` bytes, for owners that move
    // whole bodies rather than hub lines: fewer calls for the same bytes.
    void receive(size_t most);
    // All buffered bytes; the buffer is left empty.
    std::string takeReceived() override;
    // All buffered bytes into `into`, whose old bytes are dropped; the
    // buffer keeps into's room, so that a read loop passing the same string
    // each time allocates nothing once it runs.
    void takeReceived(std::string& into);
    // Whether bytes are buffered, without taking them.
    bool hasReceived() const override;
    // The text up to its NUL, after whatever is still unsent: what the
    // socket takes at once goes, the rest is kept for flush. A peer that
    // leaves more than UnsentLimit unread ends the link.
    void send(const char* text) override;
    // Gives the socket as much of the kept bytes as it takes now.
    void flush() override;
    // Whether bytes wait for the socket to drain: the owner then waits for
    // the descriptor to turn writable and flushes.
    bool hasUnsent() const override;
    void close() override;
    void keepAlive(int idleSeconds, int intervalSeconds, int probes) override;

    // The socket's descriptor while connected, -1 otherwise; for owners that
    // wait for data with poll.
    int descriptor() const override;

private:
    void start();

    struct State;
    std::unique_ptr<State> state_;
};
