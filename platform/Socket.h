#pragma once
// The one kind of socket the system needs: an outgoing IPv4 TCP stream,
// connected within a time limit and then used without ever blocking.

#include <cstddef>
#include <netinet/in.h>
#include <string>

namespace platform {

enum class IoResult {
    Done,       // some bytes moved
    WouldBlock, // nothing to do now; not a failure
    Closed,     // the peer closed the connection (receive only)
    Failed,     // any other error
};

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Looks the host up (IPv4, first address only) and connects, the two
    // together within timeLimitMs; the socket is non-blocking from the
    // start. On any failure the socket is not open and failure says why in
    // words for the user: "Host not found", "Connection refused", "Timed
    // out" or the system's text for the error.
    static Socket connectTcp(const char* host, int port, int timeLimitMs, std::string& failure);

    // The first half of a connect that never waits: a non-blocking socket
    // whose connect to address has begun. error is 0 when it is made
    // already, EINPROGRESS while it is under way (the socket turns writable
    // when it ends; connectError() then tells how), else the failure, and
    // the socket is not open.
    static Socket startConnect(const in_addr& address, int port, int& error);
    // How a connect that was under way ended: 0 when made, else the error.
    int connectError() const;
    // The error of a failed connect in words for the user.
    static std::string connectFailureText(int error);

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // One non-blocking receive into buffer; count receives the bytes read.
    IoResult receive(char* buffer, size_t capacity, size_t& count);
    // One non-blocking send; never raises SIGPIPE. count receives the bytes taken.
    IoResult send(const char* data, size_t length, size_t& count);
    // TCP keepalive: after idleSeconds without traffic the system probes
    // the peer every intervalSeconds, and probes unanswered end the
    // connection as failed. Bytes sent and never acknowledged for as long
    // end it too. False when the system refused the settings.
    bool keepAlive(int idleSeconds, int intervalSeconds, int probes);
    // Shuts both directions down and closes; harmless when not open.
    void close();

private:
    explicit Socket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace platform
