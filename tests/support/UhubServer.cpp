/*
 * Runs a uhub process for tests on a loopback port. The constructor picks the port, writes the
 * configuration that names it, then starts the hub; each step uses what the one before it stored,
 * so the order matters. Later restarts reuse the stored port and configuration path, so clients
 * can reconnect to the same URL. A start that times out throws nothing here: callers learn of it
 * from isRunning() or the result of start().
 */
#include "tests/support/UhubServer.h"

#include "common/Base32.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A port nobody listens on now: the kernel's choice for a socket bound to 0.
int freePort()
{
    int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Binding to port 0 leaves the choice to the kernel, and getsockname then writes the chosen
    // port into address. If either call fails, port stays 0.
    if (::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(handle);
    return port;
}

// Makes a real TCP connection and closes it at once, so the hub sees a brief client that sends
// nothing for each successful probe.
bool acceptsConnections(int port)
{
    int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool connected = ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(handle);
    return connected;
}

// What a client pins: the SHA-256 of the certificate's DER bytes, in base32.
std::string keyprintOf(const std::string& certificate)
{
    const std::string command = "openssl x509 -outform DER -in '" + certificate + "' | openssl dgst -sha256 -binary";
    FILE* output = ::popen(command.c_str(), "r");
    if (!output)
        return std::string();
    std::string digest;
    char buffer[64];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
        digest.append(buffer, n);
    ::pclose(output);
    // A SHA-256 digest is 32 bytes long; any other length, such as 0 when nothing was read, gives
    // an empty string, which leaves TLS out of the configuration.
    return digest.size() == 32 ? "SHA256/" + base32Encode(digest) : std::string();
}

} // namespace

const char* const UhubServer::Program = "/usr/bin/uhub";

UhubServer::UhubServer(const UhubOptions& options)
{
    port_ = freePort();
    writeConfiguration(options);
    start();
}

UhubServer::~UhubServer() { stop(); }

void UhubServer::writeConfiguration(const UhubOptions& options)
{
    const std::string& base = dir_.path();
    std::string users;
    for (const std::string& line : options.users)
        users += line + "\n";
    const std::string userFile = dir_.write("users.txt", users);
    dir_.write("acl.conf", "");
    dir_.write("plugins.conf", "plugin /usr/lib/uhub/mod_auth_simple.so \"file=" + userFile + "\"\n");
    std::string config = "server_port=" + std::to_string(port_) + "\n"
        + "server_bind_addr=127.0.0.1\n"
        + "hub_name=\"" + options.hubName + "\"\n"
        + "hub_description=\"A hub for the tests\"\n"
        + "file_acl=\"" + base + "/acl.conf\"\n"
        + "file_plugins=\"" + base + "/plugins.conf\"\n"
        + "show_banner=no\n"
        // The tests chat faster than people do.
        + "flood_ctl_chat=1000\n";
    if (options.tls) {
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout '"
            + base + "/key.pem' -out '" + base + "/cert.pem' >/dev/null 2>&1";
        // keyprint_ stays empty if openssl fails, and the hub is then configured for plain
        // connections only, even though TLS was asked for.
        if (std::system(make.c_str()) == 0)
            keyprint_ = keyprintOf(base + "/cert.pem");
        if (!keyprint_.empty())
            config += "tls_enable=yes\ntls_require=no\ntls_certificate=\"" + base + "/cert.pem\"\ntls_private_key=\""
                + base + "/key.pem\"\n";
    }
    config_ = dir_.write("uhub.conf", config);
}

std::string UhubServer::url(bool tls) const
{
    return std::string(tls ? "adcs" : "adc") + "://127.0.0.1:" + std::to_string(port_);
}

std::string UhubServer::log() { return hub_ ? hub_->output() : std::string(); }

void UhubServer::stop()
{
    // The captured output goes with the process object, so log() is empty until the next start.
    hub_.reset();
    running_ = false;
}

bool UhubServer::start()
{
    stop();
    hub_.reset(new ChildProcess(Program, { "-v", "-c", config_ }));
    // Polls about every 20 ms for up to 20 seconds. On a timeout hub_ is kept, so log() can still
    // show what the hub printed.
    running_ = waitUntil([this] { return acceptsConnections(port_); });
    return running_;
}

} // namespace testsupport
