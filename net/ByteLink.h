#pragma once
// What a hub protocol needs of the connection under it, whatever carries
// the bytes (plain TCP, TLS): polled, never blocking. Failures are silent:
// they show only as isConnected() turning false, and a connect that failed
// also as failure().

#include <string>

class ByteLink {
public:
    virtual ~ByteLink() = default;

    virtual bool isConnected() const = 0;
    // Why the connection could not be made; empty when it was made, even
    // after it was lost or closed.
    virtual const std::string& failure() const = 0;
    // One non-blocking receive into the link's buffer.
    virtual void receive() = 0;
    // All buffered bytes; the buffer is left empty.
    virtual std::string takeReceived() = 0;
    virtual bool hasReceived() const = 0;
    // One non-blocking send of the text up to its NUL; what the connection
    // does not take is dropped.
    virtual void send(const char* text) = 0;
    virtual void close() = 0;
    // The descriptor to wait on with poll while connected, -1 otherwise.
    virtual int descriptor() const = 0;
};
