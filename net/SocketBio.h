#pragma once
// The pieces every TLS connection of ours shares with OpenSSL: a BIO that
// moves bytes through platform::Socket, and owners for OpenSSL's objects.

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <memory>

namespace platform {
class Socket;
}

struct BioMethodFree {
    void operator()(BIO_METHOD* method) const { BIO_meth_free(method); }
};
struct SslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslSessionFree {
    void operator()(SSL* session) const { SSL_free(session); }
};

// The method for BIOs whose data is a platform::Socket; null when OpenSSL
// has no memory for it.
BIO_METHOD* newSocketMethod();

// Gives the session a BIO over the socket for both directions; false when
// it could not be made. The socket and method must outlive the session.
bool attachSocket(SSL* session, BIO_METHOD* method, platform::Socket& socket);

// Whether the host is written as an IPv4 or IPv6 address rather than a name:
// SNI carries names only.
bool isAddressLiteral(const char* host);
