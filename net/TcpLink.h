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
    // A link that never connected: for owners fed their bytes another way.
    TcpLink();
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    bool isConnected() const;
    // One non-blocking receive of at most 4096 bytes into the buffer.
    void receive();
    // All buffered bytes; the buffer is left empty.
    std::string takeReceived();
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
