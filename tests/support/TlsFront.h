#pragma once
// tests/support/tls_front.py on loopback: TLS with a self-signed certificate
// made at start, in front of a plain server such as a ScriptedHub, so that
// one scripted hub serves both plain and TLS tests.

#include "tests/support/ScriptServer.h"

#include <string>

namespace testsupport {

class TlsFront {
public:
    // The certificate goes to directory/name.pem, its keyprint to name.kp.
    // A pause of more than 0 s stalls each client's bytes that long once
    // 64 KiB of them have passed, as a hub that falls behind.
    TlsFront(const std::string& directory, const std::string& name, int targetPort, int pauseSeconds = 0);

    // The port, or 0 when the front did not start.
    int port() const { return server_.port(); }
    std::string output() { return server_.output(); }
    // "SHA256/" and the base32 SHA-256 of the certificate.
    const std::string& keyprint() const { return keyprint_; }

private:
    ScriptServer server_;
    std::string keyprint_;
};

} // namespace testsupport
