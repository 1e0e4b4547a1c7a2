#include "client/OpenHub.h"

#include "hub/HubConnectAttempt.h"
#include "hub/HubConnection.h"
#include "hub/HubDialer.h"
#include "platform/Clock.h"

namespace {

// How the console program names itself to hubs.
const ClientSoftware ConsoleSoftware { "<Ostrel V:1,M:A,H:1/0/0,S:5>", "Ostrel 1" };

} // namespace

OpenHub::OpenHub(int number, const std::string& address, const HubAddress& target, const std::string& nick,
    const std::string& encoding, bool reconnect)
    : number_(number), address_(address), target_(target), nick_(nick), encoding_(encoding), reconnects_(reconnect),
      reconnector_([] { return platform::tickCount(); })
{
    if (reconnect)
        reconnector_.watch();
}

// The connection goes last: nothing is sent to the hub, the link just closes.
OpenHub::~OpenHub() = default;

bool OpenHub::hasAddress(const HubAddress& other) const
{
    return target_.protocol == other.protocol && target_.tls == other.tls && target_.host == other.host
        && target_.port == other.port;
}

void OpenHub::connect()
{
    connection_.reset();
    changedKeyprint_.clear();
    conversation_.forgetHub();
    // The look-up and the connect go on while the main loop reads keys;
    // its passes finish them, within the link's time limit.
    connecting_ = startHubConnect(target_);
}

bool OpenHub::finishConnecting()
{
    if (!connecting_ || !connecting_->advance())
        return false;
    connection_ = openHubConnection(*connecting_, nick_, 0, ConsoleSoftware);
    certificateRefused_ = connecting_->certificateRefused();
    changedKeyprint_ = connecting_->changedKeyprint();
    connecting_.reset();
    // Before the first poll, so that the nick goes out in the hub's encoding.
    if (!encoding_.empty())
        connection_->setEncoding(encoding_);
    return true;
}

// Nothing of the attempt is heard of again: no socket, look-up or line
// stays behind.
void OpenHub::abandonConnecting() { connecting_.reset(); }

void OpenHub::close()
{
    abandonConnecting();
    if (connection_)
        connection_->close();
}

bool OpenHub::isConnected() { return connection_ && connection_->isConnected(); }

HubWait OpenHub::wait(uint32_t now) const
{
    HubWait wait;
    if (connecting_) {
        const int descriptor = connecting_->descriptor();
        // A connect that needs no wait for its next step (one that ended at
        // once) is finished by the next pass.
        wait.busy = descriptor < 0;
        (connecting_->waitsForWritable() ? wait.writable : wait.readable) = descriptor;
        wait.dueMs = connecting_->millisecondsLeft();
    } else if (connection_) {
        wait.busy = connection_->hasQueuedEvents();
        wait.readable = connection_->descriptor();
        // Text the hub's socket has not taken yet goes on as soon as it can.
        if (connection_->hasUnsent())
            wait.writable = wait.readable;
        // Waking when the log-in list may be over lets an empty poll end it
        // on time, so that a newcomer right after it is not taken for part
        // of it.
        wait.dueMs = loginList_.msUntilDecision(now);
    }
    const int untilReconnect = reconnector_.millisecondsUntilDue();
    if (untilReconnect >= 0 && (wait.dueMs < 0 || untilReconnect < wait.dueMs))
        wait.dueMs = untilReconnect;
    return wait;
}
