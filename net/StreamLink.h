#pragma once
// What a hub connection needs of its byte stream, whether plain TCP or TLS:
// polled without ever blocking, bytes collected into a buffer its owner
// empties, failures shown only as isConnected() turning false.

#include <string>

class StreamLink {
public:
    virtual ~StreamLink() = default;

    virtual bool isConnected() const = 0;
    // Why the connection could not be made; empty when it was made.
    virtual const std::string& failure() const = 0;
    // One non-blocking receive into the buffer.
    virtual void receive() = 0;
    // All buffered bytes; the buffer is left empty.
    virtual std::string takeReceived() = 0;
    virtual bool hasReceived() const = 0;
    // Sends the text up to its NUL without waiting.
    virtual void send(const char* text) = 0;
    virtual void close() = 0;
    // The socket's descriptor while connected, -1 otherwise.
    virtual int descriptor() const = 0;
    // Whether sent bytes wait for the socket to take them: an owner that
    // waits with poll(2) then also waits for it to turn writable, and polls.
    virtual bool hasUnsent() const { return false; }
    // Gives the socket what it takes now of the bytes kept unsent; a link
    // that sends them on its own receives needs nothing here.
    virtual void flush() {}
    // TCP keepalive on the connection (see platform::Socket::keepAlive);
    // nothing for a link without a socket of its own.
    virtual void keepAlive(int /*idleSeconds*/, int /*intervalSeconds*/, int /*probes*/) {}
};
