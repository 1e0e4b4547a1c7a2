#pragma once
// One connection to one ADC hub: announces BASE and TIGR, identifies with
// the user's client id, answers the password request, sends chat, keeps
// the hub's user list by SID and queues what the owner should know as the
// same HubEvents the NMDC client queues. Text is UTF-8 on the wire.

#include "hub/AdcIdentity.h"
#include "hub/ClientSoftware.h"
#include "hub/SessionConnection.h"

#include <cstdint>
#include <memory>
#include <string>

class HubConnectAttempt;
class StreamLink;

class AdcClient : public SessionConnection {
public:
    // The client over a link its owner made, connected or failed: sends
    // "HSUP" when it is up and queues the "CONN" log event either way.
    AdcClient(std::unique_ptr<StreamLink> link, const std::string& host, const std::string& nick, int64_t share,
        const AdcIdentity& identity, const ClientSoftware& software);
    // The same over a connect its owner ran without waiting, once it has
    // ended; what the attempt noted about a TLS session follows as Status
    // events.
    AdcClient(HubConnectAttempt& ended, const std::string& nick, int64_t share, const AdcIdentity& identity,
        const ClientSoftware& software);
    // A client without a connection, for feeding batches straight to
    // handleReceived (tests, fuzzing): it sends nothing, logs no "CONN".
    AdcClient(const std::string& nick, int64_t share, const AdcIdentity& identity, const ClientSoftware& software);
    ~AdcClient() override;
    AdcClient(const AdcClient&) = delete;
    AdcClient& operator=(const AdcClient&) = delete;

    // ADC text is always UTF-8: a known name changes nothing and queues a
    // status line that says so.
    bool setEncoding(const std::string& name) override;

    void say(const std::string& message) override;
    void sendPrivate(const std::string& nick, const std::string& message) override;
    void sendPassword(const std::string& password) override;
    void sendRaw(const std::string& text) override;

    void handleReceived(const std::string& data) override;

private:
    void poll() override;

    struct State;
    std::unique_ptr<State> state_;
};
