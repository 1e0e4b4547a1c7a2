/*
 * Runs one HTTP request in steps, so that its owner's loop can do other work between calls to
 * advance(). The stages go from connecting, through a TLS handshake when the request is secure, to
 * the exchange and the end, and one deadline covers them all. Between calls the owner can wait on
 * descriptor(), for writing or reading as waitsForWritable() tells, for up to millisecondsLeft(),
 * unless hasWorkNow() is true. Body, status and failure are filled in only when the exchange ends.
 */
#include "http/HttpExchange.h"

#include "net/TcpLink.h"
#include "net/TlsLink.h"
#include "platform/ConnectAttempt.h"

#include <chrono>
#include <climits>

namespace {

// How much one advance reads before it lets the owner's loop go on.
constexpr size_t ReadPerAdvance = 1024 * 1024;
constexpr size_t BulkReceive = 64 * 1024;

} // namespace

struct HttpExchange::State {
    enum class Stage { Connecting, Handshaking, Exchanging, Ended };

    // The limit is capped at 2^30 ms before the cast, since a larger unsigned value could turn
    // negative as an int.
    State(const HttpRequest& request, unsigned limitMs)
        : request(request), deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs)),
          connect(new platform::ConnectAttempt(request.host.c_str(), request.port, int(std::min(limitMs, 1u << 30)))),
          reader(request.headEnd)
    {
    }

    void advanceConnect();
    void advanceHandshake();
    void advanceExchange();
    void start(std::unique_ptr<StreamLink> connected);
    void end(const std::string& why);
    bool isPastDeadline() const { return std::chrono::steady_clock::now() >= deadline; }

    HttpRequest request;
    std::chrono::steady_clock::time_point deadline;
    Stage stage = Stage::Connecting;
    std::unique_ptr<platform::ConnectAttempt> connect;
    std::unique_ptr<TlsLink> handshake;
    std::unique_ptr<StreamLink> link;
    // The same link when it is plain TCP, which can read in bulk.
    TcpLink* plain = nullptr;
    HttpResponseReader reader;
    std::string body;
    int status = 0;
    std::string failure;
};

void HttpExchange::State::advanceConnect()
{
    if (!connect->advance())
        return;
    if (!connect->failure().empty()) {
        end(connect->failure());
        return;
    }
    if (request.secure) {
        handshake.reset(new TlsLink(connect->takeSocket(), request.host, TlsLink::Trust::Authorities));
        connect.reset();
        stage = Stage::Handshaking;
        return;
    }
    std::unique_ptr<TcpLink> tcp(new TcpLink(*connect));
    connect.reset();
    // Taken before the move below empties tcp. It owns nothing and is valid only as long as link
    // holds the object.
    plain = tcp.get();
    start(std::move(tcp));
}

void HttpExchange::State::advanceHandshake()
{
    // False means the handshake is still under way; true means it is over, well or badly, which
    // isConnected() then tells apart.
    if (!handshake->shakeHands()) {
        if (isPastDeadline())
            end("Timed out");
        return;
    }
    if (!handshake->isConnected()) {
        end(handshake->failure());
        return;
    }
    start(std::move(handshake));
}

void HttpExchange::State::start(std::unique_ptr<StreamLink> connected)
{
    link = std::move(connected);
    stage = Stage::Exchanging;
    link->send(request.text.c_str());
}

void HttpExchange::State::advanceExchange()
{
    if (link->hasUnsent())
        link->flush();
    size_t taken = 0;
    // The bound keeps one fast server from holding up the owner's loop: at 64 KiB a receive, 16
    // full pieces make 1 MiB and the rest waits for the next advance.
    while (taken < ReadPerAdvance && !reader.complete()) {
        if (plain)
            plain->receive(BulkReceive);
        else
            link->receive();
        const std::string piece = link->takeReceived();
        if (piece.empty())
            break;
        taken += piece.size();
        reader.take(piece.data(), piece.size());
    }
    // No reason is given here: once the head has come, even a body cut short by the deadline
    // counts as a result, and failure stays empty.
    if (reader.complete() || !link->isConnected() || isPastDeadline())
        end(std::string());
}

// What has come by the end is the result, as for the waiting client; with
// no head there is no result, only why.
void HttpExchange::State::end(const std::string& why)
{
    stage = Stage::Ended;
    status = reader.status();
    body = reader.takeResult();
    if (!reader.headEnded()) {
        failure = !why.empty() ? why : isPastDeadline() ? "Timed out" : "The server sent no answer";
    }
    // Released only now because why may refer to text inside connect or handshake, which must live
    // until failure has its copy.
    connect.reset();
    handshake.reset();
    plain = nullptr;
    link.reset();
}

HttpExchange::HttpExchange(const HttpRequest& request, unsigned limitMs) : state_(new State(request, limitMs)) {}

HttpExchange::~HttpExchange() = default;

bool HttpExchange::advance()
{
    State& s = *state_;
    // Plain ifs rather than a switch: a stage that finishes lets the next one start within the
    // same call.
    if (s.stage == State::Stage::Connecting)
        s.advanceConnect();
    if (s.stage == State::Stage::Handshaking)
        s.advanceHandshake();
    if (s.stage == State::Stage::Exchanging)
        s.advanceExchange();
    // Catches mainly a connect still pending at the deadline, as the later stages check the time
    // themselves.
    if (s.stage != State::Stage::Ended && s.isPastDeadline())
        s.end("Timed out");
    return s.stage == State::Stage::Ended;
}

bool HttpExchange::hasEnded() const { return state_->stage == State::Stage::Ended; }

bool HttpExchange::hasWorkNow() const
{
    // Bytes already taken off the socket no longer make it readable, so an owner that only polled
    // could sleep on them.
    return state_->stage == State::Stage::Exchanging && state_->link->hasReceived();
}

int HttpExchange::descriptor() const
{
    // Ask again after each advance: the stage decides which object owns the descriptor, and after
    // the end there is none.
    switch (state_->stage) {
    case State::Stage::Connecting:
        return state_->connect->descriptor();
    case State::Stage::Handshaking:
        return state_->handshake->handshakeDescriptor();
    case State::Stage::Exchanging:
        return state_->link->descriptor();
    default:
        return -1;
    }
}

bool HttpExchange::waitsForWritable() const
{
    switch (state_->stage) {
    case State::Stage::Connecting:
        return state_->connect->waitsForWritable();
    case State::Stage::Handshaking:
        return state_->handshake->handshakeWaitsForWritable();
    case State::Stage::Exchanging:
        return state_->link->hasUnsent();
    default:
        return false;
    }
}

int HttpExchange::millisecondsLeft() const
{
    if (hasEnded())
        return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(state_->deadline - std::chrono::steady_clock::now());
    // Rounded up, so that a wait for the deadline never wakes just before it.
    return left.count() <= 0 ? 0 : left.count() >= INT_MAX ? INT_MAX : int(left.count()) + 1;
}

const std::string& HttpExchange::body() const { return state_->body; }
int HttpExchange::status() const { return state_->status; }
const std::string& HttpExchange::failure() const { return state_->failure; }
