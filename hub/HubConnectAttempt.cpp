/*
 * Runs one connect as a small state machine: Connecting, then Handshaking for a TLS address, then
 * Ended. Each call of advance moves it on, with afterConnect and afterHandshake deciding what
 * follows a finished step, and every outcome goes through end, which stores the link and the
 * failure text together. Between calls the owner waits by descriptor, waitsForWritable and
 * millisecondsLeft, which answer for the current stage. The TLS link is out of the owner's reach
 * until its certificate has been judged.
 */
#include "hub/HubConnectAttempt.h"

#include "common/Base32.h"
#include "hub/KnownHubs.h"
#include "net/TcpLink.h"
#include "net/TlsLink.h"
#include "platform/ConnectAttempt.h"
#include "platform/Wait.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Pinned and remembered keyprints are compared with this exact text, so a change of prefix or
// spelling would make every keyprint already on file count as a changed one.
std::string keyprintOf(const std::string& digest) { return "SHA256/" + base32Encode(digest); }

} // namespace

struct HubConnectAttempt::State {
    enum class Stage { Connecting, Handshaking, Ended };

    HubAddress address;
    KnownHubs knownHubs;
    // Fixed at construction, so the handshake gets only what the connect left over: with a limit
    // of 20000 ms and a connect that took 5000, about 15000 remain.
    Clock::time_point deadline;
    Stage stage = Stage::Connecting;
    platform::ConnectAttempt connect;
    // Held only while Handshaking; end moves it into link, where it stays until takeLink.
    std::unique_ptr<TlsLink> tls;
    std::unique_ptr<StreamLink> link;
    std::string failure;
    bool certificateRefused = false;
    std::vector<std::string> notes;
    std::string changedKeyprint;

    State(const HubAddress& hub, const std::string& knownHubsPath, int timeLimitMs)
        : address(hub), knownHubs(knownHubsPath), deadline(Clock::now() + std::chrono::milliseconds(timeLimitMs)),
          connect(hub.host.c_str(), hub.port, timeLimitMs)
    {
    }

    void afterConnect();
    void afterHandshake();
    bool judgeCertificate(const std::string& presented);
    void end(std::unique_ptr<StreamLink> ended, const std::string& why);
};

void HubConnectAttempt::State::afterConnect()
{
    // A failed connect ends here for a TLS address too. The TcpLink is built from the attempt
    // either way, so there is a link to hand out even without a connection.
    if (!address.tls || !connect.failure().empty()) {
        std::unique_ptr<StreamLink> plain(new TcpLink(connect));
        end(std::move(plain), connect.failure());
        return;
    }
    tls.reset(new TlsLink(connect.takeSocket(), address.host));
    stage = Stage::Handshaking;
}

void HubConnectAttempt::State::afterHandshake()
{
    if (!tls->isConnected()) {
        // Copied before the call, as tls is null once it has been moved and could not be asked any
        // more.
        const std::string why = tls->failure();
        end(std::move(tls), why);
        return;
    }
    const std::string presented = keyprintOf(tls->certificateDigest());
    if (!judgeCertificate(presented)) {
        certificateRefused = true;
        tls->refuse(failure);
        const std::string why = failure;
        end(std::move(tls), why);
        return;
    }
    // Goes in front because judgeCertificate may already have added its line about a new
    // certificate.
    notes.insert(notes.begin(), "Connected over " + tls->protocolVersion() + " (" + tls->cipherName()
        + "), hub certificate " + presented + ".");
    end(std::move(tls), std::string());
}

// A pinned keyprint must match; without one, the first keyprint seen for the
// hub is remembered and every later one must match it.
bool HubConnectAttempt::State::judgeCertificate(const std::string& presented)
{
    // A pin settles the matter alone: the known hubs file is neither read nor written for it.
    if (!address.keyprint.empty()) {
        if (presented == address.keyprint)
            return true;
        failure = "Hub certificate " + presented + " is not the pinned " + address.keyprint;
        return false;
    }
    // For URLs the log name is "HOST:PORT": the TLS endpoint the certificate belongs to.
    const std::string& hub = address.logName;
    const std::string known = knownHubs.find(hub);
    if (known == presented)
        return true;
    if (!known.empty()) {
        changedKeyprint = presented;
        failure = "Hub certificate changed to " + presented + " from " + known + " remembered in "
            + knownHubs.path() + "; if the hub really changed it, remove the line of " + hub
            + " there to accept the new one";
        return false;
    }
    // A keyprint that cannot be stored does not stop the connection. The reason goes into the
    // notes, and without a stored line the next attempt meets the hub as new again.
    std::string error;
    if (knownHubs.remember(hub, presented, error))
        notes.push_back("New hub certificate " + presented + ", remembered.");
    else
        notes.push_back("New hub certificate " + presented + ", not remembered: " + error + ".");
    return true;
}

void HubConnectAttempt::State::end(std::unique_ptr<StreamLink> ended, const std::string& why)
{
    link = std::move(ended);
    failure = why;
    stage = Stage::Ended;
}

HubConnectAttempt::HubConnectAttempt(const HubAddress& address, const std::string& knownHubsPath, int timeLimitMs)
    : state_(new State(address, knownHubsPath, timeLimitMs))
{
}

HubConnectAttempt::~HubConnectAttempt() = default;

bool HubConnectAttempt::advance()
{
    State& s = *state_;
    if (s.stage == State::Stage::Connecting && s.connect.advance())
        s.afterConnect();
    // Tested apart from the stage above, not as its else: afterConnect may just have entered
    // Handshaking, and the first handshake step is then taken in the same call.
    if (s.stage == State::Stage::Handshaking) {
        // True means the handshake is over, not that it succeeded; afterHandshake finds that out.
        if (s.tls->shakeHands())
            s.afterHandshake();
        else if (millisecondsLeft() == 0) {
            s.tls->refuse("Timed out in the TLS handshake");
            s.afterHandshake();
        }
    }
    return hasEnded();
}

bool HubConnectAttempt::hasEnded() const { return state_->stage == State::Stage::Ended; }

void HubConnectAttempt::runToEnd()
{
    // Advancing first means a wait is set up only for a stage still under way. The time left is
    // worked out anew each round, so repeated wake-ups do not stretch the limit.
    while (!advance()) {
        if (waitsForWritable())
            platform::waitForWritable(descriptor(), millisecondsLeft());
        else
            platform::waitForReadable({ descriptor() }, millisecondsLeft());
    }
}

int HubConnectAttempt::descriptor() const
{
    switch (state_->stage) {
    case State::Stage::Connecting:
        return state_->connect.descriptor();
    case State::Stage::Handshaking:
        return state_->tls->handshakeDescriptor();
    default:
        return -1;
    }
}

bool HubConnectAttempt::waitsForWritable() const
{
    switch (state_->stage) {
    case State::Stage::Connecting:
        return state_->connect.waitsForWritable();
    case State::Stage::Handshaking:
        return state_->tls->handshakeWaitsForWritable();
    default:
        return false;
    }
}

int HubConnectAttempt::millisecondsLeft() const
{
    if (hasEnded())
        return 0;
    if (state_->stage == State::Stage::Connecting)
        return state_->connect.millisecondsLeft();
    // The cast drops fractions: 250.6 ms left returns 251, but 0.4 ms returns 0, which advance
    // takes as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(state_->deadline - Clock::now());
    // Rounded up, so that a wait for the deadline never wakes just before it.
    return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
}

const HubAddress& HubConnectAttempt::address() const { return state_->address; }

std::unique_ptr<StreamLink> HubConnectAttempt::takeLink()
{
    // Callers never get null: before the end, or on a second call, they receive a fresh TcpLink
    // without a connection.
    if (!state_->link)
        state_->link.reset(new TcpLink());
    return std::move(state_->link);
}

const std::string& HubConnectAttempt::failure() const { return state_->failure; }

const std::vector<std::string>& HubConnectAttempt::notes() const { return state_->notes; }

bool HubConnectAttempt::certificateRefused() const { return state_->certificateRefused; }

const std::string& HubConnectAttempt::changedKeyprint() const { return state_->changedKeyprint; }
