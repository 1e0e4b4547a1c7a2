#include "net/TlsStream.h"

#include "net/SocketBio.h"

#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Wait.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t ReceiveChunk = 16 * 1024;
// Room for several full records in one read from the socket.
constexpr size_t ReadAheadBuffer = 64 * 1024;
// One receive decrypts at most this much, so that a fast server cannot hold
// its caller inside one call.
constexpr size_t ReceiveBound = 64 * 1024;

} // namespace

struct TlsStream::State {
    platform::Socket socket;
    std::unique_ptr<BIO_METHOD, BioMethodFree> method;
    std::unique_ptr<SSL_CTX, SslContextFree> context;
    // Holds the BIO, which points at socket and method: freed before both.
    std::unique_ptr<SSL, SslSessionFree> session;
    unsigned limitMs = 0;
    bool connected = false;
    std::string received;

    bool setUp(const char* host);
    bool waitFor(int error, uint32_t t0) const;
    bool handshake(uint32_t t0);
};

bool TlsStream::State::setUp(const char* host)
{
    method.reset(newSocketMethod());
    context.reset(SSL_CTX_new(TLS_client_method()));
    if (!method || !context)
        return false;
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // Reads SSL_CERT_FILE and SSL_CERT_DIR when they are set, the system's
    // store otherwise.
    if (SSL_CTX_set_default_verify_paths(context.get()) != 1)
        return false;
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    // A server that closes without saying goodbye ends the stream like any
    // close; the HTTP framing above tells a cut-off body.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Without read-ahead every record costs two reads from the socket (its
    // header, then the rest); with it one read takes whatever has come.
    SSL_CTX_set_read_ahead(context.get(), 1);
    SSL_CTX_set_default_read_buffer_len(context.get(), ReadAheadBuffer);

    session.reset(SSL_new(context.get()));
    if (!session || !attachSocket(session.get(), method.get(), socket))
        return false;
    SSL_set_hostflags(session.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (isAddressLiteral(host))
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session.get()), host) == 1;
    return SSL_set_tlsext_host_name(session.get(), host) == 1 && SSL_set1_host(session.get(), host) == 1;
}

// Waits for what the last call asked for; false on a real error or once the
// limit has passed since t0.
bool TlsStream::State::waitFor(int error, uint32_t t0) const
{
    const uint32_t elapsed = platform::tickCount() - t0;
    if (elapsed >= limitMs)
        return false;
    const uint32_t left = limitMs - elapsed;
    const int timeout = left > INT_MAX ? INT_MAX : int(left);
    if (error == SSL_ERROR_WANT_READ)
        platform::waitForReadable({ socket.descriptor() }, timeout);
    else if (error == SSL_ERROR_WANT_WRITE)
        platform::waitForWritable(socket.descriptor(), timeout);
    else
        return false;
    return true;
}

bool TlsStream::State::handshake(uint32_t t0)
{
    for (;;) {
        const int rc = SSL_connect(session.get());
        if (rc == 1)
            return SSL_get_verify_result(session.get()) == X509_V_OK;
        if (!waitFor(SSL_get_error(session.get(), rc), t0))
            return false;
    }
}

TlsStream::TlsStream(const char* host, int port, unsigned limitMs) : state_(new State)
{
    state_->limitMs = limitMs;
    const uint32_t t0 = platform::tickCount();
    // The handshake gets what the connect left; why it failed is not reported.
    std::string failure;
    state_->socket = platform::Socket::connectTcp(host, port, static_cast<int>(std::min(limitMs, 1u << 30)), failure);
    if (!state_->socket.isOpen())
        return;
    state_->connected = true;
    if (!state_->setUp(host) || !state_->handshake(t0))
        close();
    // Nothing of a failed handshake is kept for whoever asks OpenSSL next.
    ERR_clear_error();
}

TlsStream::~TlsStream() { close(); }

bool TlsStream::isConnected() const { return state_->connected; }

void TlsStream::setLimit(unsigned limitMs) { state_->limitMs = limitMs; }

int TlsStream::descriptor() const { return state_->connected ? state_->socket.descriptor() : -1; }

void TlsStream::receive()
{
    char buffer[ReceiveChunk];
    size_t taken = 0;
    while (state_->connected && taken < ReceiveBound) {
        const int rc = SSL_read(state_->session.get(), buffer, sizeof buffer);
        if (rc > 0) {
            state_->received.append(buffer, size_t(rc));
            taken += size_t(rc);
            continue;
        }
        const int error = SSL_get_error(state_->session.get(), rc);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            close();
        break;
    }
    ERR_clear_error();
}

bool TlsStream::hasReceived() const { return !state_->received.empty(); }

void TlsStream::takeReceived(std::string& into)
{
    into.swap(state_->received);
    state_->received.clear();
}

void TlsStream::send(const char* text)
{
    if (!state_->connected || !text)
        return;
    const uint32_t t0 = platform::tickCount();
    size_t sent = 0;
    const size_t length = std::strlen(text);
    while (sent < length) {
        const size_t piece = length - sent > INT_MAX ? INT_MAX : length - sent;
        const int rc = SSL_write(state_->session.get(), text + sent, int(piece));
        if (rc > 0) {
            sent += size_t(rc);
        } else if (!state_->waitFor(SSL_get_error(state_->session.get(), rc), t0)) {
            close();
            break;
        }
    }
    ERR_clear_error();
}

void TlsStream::close()
{
    if (!state_->connected)
        return;
    // A goodbye without waiting for the server's.
    if (state_->session && SSL_is_init_finished(state_->session.get()))
        SSL_shutdown(state_->session.get());
    ERR_clear_error();
    state_->socket.close();
    state_->connected = false;
}
