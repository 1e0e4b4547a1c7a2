#pragma once
// tests/support/serve_framed.py on loopback: made-up bodies framed in every
// way a server may frame them, well or badly, over plain HTTP or over TLS
// with a self-signed certificate it makes at start with `openssl req`.

#include "tests/support/ScriptServer.h"

#include <string>

namespace testsupport {

class FramedServer {
public:
    // Plain HTTP.
    FramedServer();
    // HTTPS with the certificate directory/name.pem for the subjectAltName
    // altNames ("DNS:localhost,IP:127.0.0.1"); it is also linked into
    // directory/hashed/ for SSL_CERT_DIR.
    FramedServer(const std::string& directory, const std::string& name, const std::string& altNames);

    // The port, or 0 when the server did not start.
    int port() const { return server_.port(); }
    std::string output() { return server_.output(); }
    // "http://HOST:PORT/PATH", or https for a TLS server.
    std::string url(const std::string& host, const std::string& path) const;

    // The bytes served for "/KIND/N" and for "/KIND/N.txt".
    static std::string body(size_t count);
    static std::string text(size_t count);

private:
    bool secure_;
    ScriptServer server_;
};

} // namespace testsupport
