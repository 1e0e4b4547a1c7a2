#pragma once
// One outgoing TCP connection, opened synchronously by host name and port,
// then polled without ever blocking. Failures are silent: they show only as
// isConnected() turning false.

#include <memory>
#include <string>

class TcpLink {
public:
    // Resolves and connects (blocking), switches to non-blocking and
    // receives once. Only the low 16 bits of port are used.
    TcpLink(const char* host, int port);
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    bool isConnected() const;
    // One non-blocking receive of at most 4096 bytes into the buffer.
    void receive();
    // One non-blocking receive of at most `most` bytes, for owners that move
    // whole bodies rather than hub lines: fewer calls for the same bytes.
    void receive(size_t most);
    // All buffered bytes; the buffer is left empty.
    std::string takeReceived();
    // All buffered bytes into `into`, whose old bytes are dropped; the
    // buffer keeps into's room, so that a read loop passing the same string
    // each time allocates nothing once it runs.
    void takeReceived(std::string& into);
    // Whether bytes are buffered, without taking them.
    bool hasReceived() const;
    // One non-blocking send of the text up to its NUL; what the socket does
    // not take is dropped.
    void send(const char* text);
    void close();

    // The socket's descriptor while connected, -1 otherwise; for owners that
    // wait for data with poll.
    int descriptor() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
