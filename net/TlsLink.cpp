#include "net/TlsLink.h"

#include "net/SocketBio.h"
#include "platform/Socket.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t ReceiveChunk = 16 * 1024;
// One receive decrypts at most this much, so that a fast hub cannot hold
// its owner inside one call.
constexpr size_t ReceiveBound = 64 * 1024;
// A hub that reads nothing of what we queue is not waited for forever.
constexpr size_t PendingLimit = 32 * 1024 * 1024;
constexpr size_t WritePiece = 16 * 1024;

struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// The last OpenSSL error in words, or `otherwise` when it left none.
std::string openSslReason(const char* otherwise)
{
    const unsigned long code = ERR_peek_last_error();
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    ERR_clear_error();
    return reason ? reason : otherwise;
}

} // namespace

struct TlsLink::State {
    enum class Stage { Handshaking, Connected, Closed };

    platform::Socket socket;
    std::unique_ptr<BIO_METHOD, BioMethodFree> method;
    std::unique_ptr<SSL_CTX, SslContextFree> context;
    // Holds the BIO, which points at socket and method: freed before both.
    std::unique_ptr<SSL, SslSessionFree> session;
    Stage stage = Stage::Closed;
    bool handshakeWantsWrite = false;
    std::string failure;
    std::string digest;
    std::string received;
    std::string pending;
    size_t sentFrom = 0;

    bool setUp(const std::string& host, Trust trust);
    bool checkAgainstAuthorities(const std::string& host);
    bool takeDigest();
    void flush();
    size_t unsent() const;
    void fail(const std::string& why);
};

// The checks of TlsStream, on the session (the context's store holds the
// authorities). A server that closes without saying goodbye ends the
// stream like any close: the HTTP framing above tells a cut-off body.
bool TlsLink::State::checkAgainstAuthorities(const std::string& host)
{
    SSL_set_verify(session.get(), SSL_VERIFY_PEER, nullptr);
    SSL_set_options(session.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_set_hostflags(session.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (isAddressLiteral(host.c_str()))
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session.get()), host.c_str()) == 1;
    return SSL_set1_host(session.get(), host.c_str()) == 1;
}

bool TlsLink::State::setUp(const std::string& host, Trust trust)
{
    method.reset(newSocketMethod());
    context.reset(SSL_CTX_new(TLS_client_method()));
    if (!method || !context)
        return false;
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // The certificate is judged by its digest, by whoever owns the link.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    // A queued text may grow between tries of the same write, which moves
    // its bytes; and a write may take part of what it is given.
    SSL_CTX_set_mode(context.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
    // Reads SSL_CERT_FILE and SSL_CERT_DIR when they are set, the system's
    // store otherwise.
    if (trust == Trust::Authorities && SSL_CTX_set_default_verify_paths(context.get()) != 1)
        return false;
    session.reset(SSL_new(context.get()));
    if (!session || !attachSocket(session.get(), method.get(), socket))
        return false;
    if (trust == Trust::Authorities && !checkAgainstAuthorities(host))
        return false;
    if (!host.empty() && !isAddressLiteral(host.c_str()))
        return SSL_set_tlsext_host_name(session.get(), host.c_str()) == 1;
    return true;
}

bool TlsLink::State::takeDigest()
{
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    std::unique_ptr<X509, CertificateFree> certificate(SSL_get1_peer_certificate(session.get()));
#else
    std::unique_ptr<X509, CertificateFree> certificate(SSL_get_peer_certificate(session.get()));
#endif
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!certificate || X509_digest(certificate.get(), EVP_sha256(), bytes, &length) != 1)
        return false;
    digest.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

// A write that must be tried again starts at the same bytes, wherever they
// have moved; sent bytes are cut off the front only now and then, so that a
// long text costs no copy per record.
void TlsLink::State::flush()
{
    while (stage == Stage::Connected && sentFrom < pending.size()) {
        const size_t piece = std::min(pending.size() - sentFrom, WritePiece);
        const int rc = SSL_write(session.get(), pending.data() + sentFrom, int(piece));
        if (rc > 0) {
            sentFrom += size_t(rc);
            continue;
        }
        const int error = SSL_get_error(session.get(), rc);
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ)
            fail(std::string());
        break;
    }
    if (sentFrom == pending.size() || sentFrom > pending.size() / 2) {
        pending.erase(0, sentFrom);
        sentFrom = 0;
    }
    ERR_clear_error();
}

size_t TlsLink::State::unsent() const { return pending.size() - sentFrom; }

void TlsLink::State::fail(const std::string& why)
{
    if (!why.empty())
        failure = why;
    if (stage == Stage::Connected && SSL_is_init_finished(session.get()))
        SSL_shutdown(session.get()); // a goodbye without waiting for the hub's
    ERR_clear_error();
    socket.close();
    stage = Stage::Closed;
    pending.clear();
    sentFrom = 0;
}

TlsLink::TlsLink(platform::Socket socket, const std::string& host, Trust trust) : state_(new State)
{
    state_->socket = std::move(socket);
    if (!state_->socket.isOpen())
        return;
    state_->stage = State::Stage::Handshaking;
    if (!state_->setUp(host, trust))
        state_->fail("TLS set-up failed: " + openSslReason("out of memory"));
}

TlsLink::~TlsLink() { close(); }

bool TlsLink::shakeHands()
{
    State& s = *state_;
    if (s.stage != State::Stage::Handshaking)
        return true;
    const int rc = SSL_connect(s.session.get());
    if (rc == 1) {
        if (!s.takeDigest()) {
            s.fail("The hub presented no certificate");
            return true;
        }
        s.stage = State::Stage::Connected;
        ERR_clear_error();
        return true;
    }
    const int error = SSL_get_error(s.session.get(), rc);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        s.handshakeWantsWrite = error == SSL_ERROR_WANT_WRITE;
        return false;
    }
    s.fail("TLS handshake failed: " + openSslReason(error == SSL_ERROR_SYSCALL ? "connection closed" : "unknown error"));
    return true;
}

bool TlsLink::handshakeWaitsForWritable() const { return state_->handshakeWantsWrite; }

int TlsLink::handshakeDescriptor() const
{
    return state_->stage == State::Stage::Closed ? -1 : state_->socket.descriptor();
}

void TlsLink::refuse(const std::string& failure)
{
    if (state_->stage != State::Stage::Closed)
        state_->fail(failure);
}

const std::string& TlsLink::certificateDigest() const { return state_->digest; }

std::string TlsLink::protocolVersion() const
{
    return state_->session ? SSL_get_version(state_->session.get()) : "";
}

std::string TlsLink::cipherName() const
{
    const char* name = state_->session ? SSL_get_cipher_name(state_->session.get()) : nullptr;
    return name ? name : "";
}

bool TlsLink::isConnected() const { return state_->stage == State::Stage::Connected; }

const std::string& TlsLink::failure() const { return state_->failure; }

int TlsLink::descriptor() const { return isConnected() ? state_->socket.descriptor() : -1; }

bool TlsLink::hasUnsent() const { return isConnected() && state_->unsent() > 0; }

void TlsLink::flush()
{
    if (isConnected())
        state_->flush();
}

void TlsLink::keepAlive(int idleSeconds, int intervalSeconds, int probes)
{
    state_->socket.keepAlive(idleSeconds, intervalSeconds, probes);
}

void TlsLink::receive()
{
    State& s = *state_;
    s.flush();
    char buffer[ReceiveChunk];
    size_t taken = 0;
    while (s.stage == State::Stage::Connected && taken < ReceiveBound) {
        const int rc = SSL_read(s.session.get(), buffer, sizeof buffer);
        if (rc > 0) {
            s.received.append(buffer, size_t(rc));
            taken += size_t(rc);
            continue;
        }
        const int error = SSL_get_error(s.session.get(), rc);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            s.fail(std::string());
        break;
    }
    ERR_clear_error();
}

std::string TlsLink::takeReceived()
{
    std::string taken;
    taken.swap(state_->received);
    return taken;
}

// Bytes the session decrypted but a bounded receive left inside it count
// too: the socket may never turn readable for them.
bool TlsLink::hasReceived() const
{
    const State& s = *state_;
    return !s.received.empty() || (s.stage == State::Stage::Connected && SSL_pending(s.session.get()) > 0);
}

void TlsLink::send(const char* text)
{
    State& s = *state_;
    if (s.stage != State::Stage::Connected || !text)
        return;
    s.pending.append(text, std::strlen(text));
    s.flush();
    if (s.unsent() > PendingLimit)
        s.fail(std::string());
}

void TlsLink::close()
{
    if (state_->stage != State::Stage::Closed)
        state_->fail(state_->stage == State::Stage::Handshaking ? "Closed" : std::string());
}
