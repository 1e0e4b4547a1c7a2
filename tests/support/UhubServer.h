#pragma once
// Debian's uhub, a real ADC hub, on 127.0.0.1 and a free port, from a
// configuration written for the test into a fresh directory: plain and TLS
// clients on the same port (a certificate made with openssl at start),
// registered users read by mod_auth_simple from its user file. Stopped and
// started again on the same port for the tests of reconnecting.

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct UhubOptions {
    std::string hubName = "Velt test hub";
    bool tls = false;
    // Lines of the user file: "user NICK PASS" or "op NICK PASS".
    std::vector<std::string> users;
};

class UhubServer {
public:
    static const char* const Program;

    explicit UhubServer(const UhubOptions& options = UhubOptions());
    ~UhubServer();
    UhubServer(const UhubServer&) = delete;
    UhubServer& operator=(const UhubServer&) = delete;

    // Whether the hub answered connections once started.
    bool isRunning() const { return running_; }
    int port() const { return port_; }
    // "adc://127.0.0.1:PORT", or with TLS "adcs://...".
    std::string url(bool tls = false) const;
    // With TLS: "SHA256/" and the base32 SHA-256 of the certificate.
    std::string keyprint() const { return keyprint_; }
    // The hub's log so far (uhub -v).
    std::string log();
    // Waits until the log holds text: uhub may write a line only after it
    // already takes connections.
    bool logShows(const std::string& text) { return hub_ && hub_->waitForOutput(text); }

    void stop();
    // Starts again on the same port; true once it takes connections.
    bool start();

private:
    void writeConfiguration(const UhubOptions& options);

    TempDir dir_;
    int port_ = 0;
    bool running_ = false;
    std::unique_ptr<ChildProcess> hub_;
    std::string config_;
    std::string keyprint_;
};

} // namespace testsupport
