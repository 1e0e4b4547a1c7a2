#pragma once
// A TLS connection over a socket that is already connected, for owners that
// must never wait: the handshake is taken one step at a time when the
// owner's poll(2) says it can go on, and afterwards the link is polled like
// a TcpLink. The server's certificate is not checked against any authority:
// hubs mostly present self-signed ones, so the owner recognises the server
// by the certificate's digest instead. Nothing is ever sent in plain text:
// a failed handshake leaves the link closed.

#include "net/StreamLink.h"

#include <memory>
#include <string>

namespace platform {
class Socket;
}

class TlsLink : public StreamLink {
public:
    enum class Trust {
        // The owner judges the certificate by its digest (hubs).
        Digest,
        // The certificate must chain to the system's authorities (or those
        // SSL_CERT_FILE and SSL_CERT_DIR name) and match the host, as
        // TlsStream checks it; otherwise the handshake fails (web servers).
        Authorities,
    };

    // Takes the socket and sets the session up; the host name goes out for
    // SNI. The handshake starts with the first shakeHands.
    TlsLink(platform::Socket socket, const std::string& host, Trust trust = Trust::Digest);
    ~TlsLink() override;
    TlsLink(const TlsLink&) = delete;
    TlsLink& operator=(const TlsLink&) = delete;

    // Takes every handshake step that can be taken now; true once the
    // handshake has ended, made (isConnected) or failed (failure says why).
    bool shakeHands();
    // While shaking hands: what to wait for before the next step.
    bool handshakeWaitsForWritable() const;
    // The socket's descriptor while the handshake or the connection lasts.
    int handshakeDescriptor() const;
    // Closes the link as a connection that could not be made, for this
    // reason: a handshake that took too long, a certificate refused.
    void refuse(const std::string& failure);

    // Once connected: the SHA-256 digest (32 bytes) of the certificate the
    // server presented, in DER, and the protocol ("TLSv1.3") and cipher
    // agreed on.
    const std::string& certificateDigest() const;
    std::string protocolVersion() const;
    std::string cipherName() const;

    bool isConnected() const override;
    const std::string& failure() const override;
    // Sends what is still waiting, then decrypts what has arrived, at most
    // a bounded amount per call.
    void receive() override;
    std::string takeReceived() override;
    bool hasReceived() const override;
    // Queues the text and sends as much as the socket takes now; the rest
    // goes out on later sends and receives, never cut short. A peer that
    // takes nothing while megabytes pile up is dropped.
    void send(const char* text) override;
    void close() override;
    int descriptor() const override;
    bool hasUnsent() const override;
    void flush() override;
    void keepAlive(int idleSeconds, int intervalSeconds, int probes) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};
