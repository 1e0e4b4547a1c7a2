/*
 * Lets an OpenSSL session do its I/O on a platform::Socket. newSocketMethod builds the callback
 * table, attachSocket makes a BIO whose data pointer is the socket, and the session's reads and
 * writes then arrive in socketRead and socketWrite. A socket that would block becomes -1 plus a
 * retry flag, which SSL_get_error turns into WANT_READ or WANT_WRITE.
 */
#include "net/SocketBio.h"

#include "platform/Socket.h"

#include <arpa/inet.h>

namespace {

platform::Socket& socketOf(BIO* bio) { return *static_cast<platform::Socket*>(BIO_get_data(bio)); }

// OpenSSL's own socket BIO writes without MSG_NOSIGNAL, so a server that
// hangs up would raise SIGPIPE and end the program; this one moves the
// bytes through platform::Socket instead.
int socketWrite(BIO* bio, const char* data, int length)
{
    // A retry flag left from an earlier call would make a hard failure look like a wait.
    BIO_clear_retry_flags(bio);
    size_t count = 0;
    switch (socketOf(bio).send(data, size_t(length), count)) {
    case platform::IoResult::Done:
        return int(count);
    case platform::IoResult::WouldBlock:
        BIO_set_retry_write(bio);
        return -1;
    default:
        return -1;
    }
}

int socketRead(BIO* bio, char* buffer, int capacity)
{
    BIO_clear_retry_flags(bio);
    size_t count = 0;
    switch (socketOf(bio).receive(buffer, size_t(capacity), count)) {
    case platform::IoResult::Done:
        return int(count);
    case platform::IoResult::WouldBlock:
        BIO_set_retry_read(bio);
        return -1;
    case platform::IoResult::Closed:
        // Zero with no retry flag is how a BIO reports the end of the stream.
        return 0;
    default:
        return -1;
    }
}

// OpenSSL flushes during the handshake and takes 0 as failure; nothing is buffered here, so there
// is nothing to do but succeed.
long socketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int socketCreate(BIO* bio)
{
    // OpenSSL refuses to read or write a BIO not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

} // namespace

BIO_METHOD* newSocketMethod()
{
    BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "velt socket");
    if (!method)
        return nullptr;
    BIO_meth_set_write(method, socketWrite);
    BIO_meth_set_read(method, socketRead);
    BIO_meth_set_ctrl(method, socketControl);
    BIO_meth_set_create(method, socketCreate);
    return method;
}

bool attachSocket(SSL* session, BIO_METHOD* method, platform::Socket& socket)
{
    BIO* bio = BIO_new(method);
    if (!bio)
        return false;
    BIO_set_data(bio, &socket);
    // With the same BIO on both sides the session takes over its one reference, so SSL_free
    // releases it and the caller must not.
    SSL_set_bio(session, bio, bio);
    return true;
}

bool isAddressLiteral(const char* host)
{
    // The 16 bytes of an IPv6 address also hold the 4 of an IPv4 one.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}
