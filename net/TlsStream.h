#pragma once
// One outgoing TLS connection over TCP, opened synchronously by host name
// and port, then polled without ever blocking, like TcpLink. The server's
// certificate must chain to the system's trust store (or to what the
// standard OpenSSL variables SSL_CERT_FILE and SSL_CERT_DIR name) and match
// the host name; otherwise the stream is never connected. Failures are
// silent: they show only as isConnected() being false.

#include <memory>
#include <string>

class TlsStream {
public:
    // Resolves and connects (blocking), then shakes hands, the two together
    // within limitMs. The same limit bounds every later send.
    TlsStream(const char* host, int port, unsigned limitMs);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    bool isConnected() const;
    // The limit of each later send, for an owner whose own deadline is nearer.
    void setLimit(unsigned limitMs);
    // Decrypts what has arrived, without waiting, into the buffer.
    void receive();
    // All buffered bytes into `into`, whose old bytes are dropped; the
    // buffer keeps into's room for the next receive.
    void takeReceived(std::string& into);
    bool hasReceived() const;
    // Sends the text up to its NUL, whole: a record cannot be dropped half
    // way as a plain send can. Closes on failure or when the limit passes.
    void send(const char* text);
    void close();

    // The socket's descriptor while connected, -1 otherwise.
    int descriptor() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
