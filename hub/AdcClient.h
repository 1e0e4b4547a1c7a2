#pragma once
// One connection to one ADC hub: announces BASE and TIGR, identifies with
// the user's client id, answers the password request, sends chat, keeps
// the hub's user list by SID and queues what the owner should know as the
// same HubEvents the NMDC client queues. Text is UTF-8 on the wire.

#include "hub/AdcIdentity.h"
#include "hub/HubConnection.h"

#include <cstdint>
#include <memory>
#include <string>

class HubConnectAttempt;
class StreamLink;

class AdcClient : public HubConnection {
public:
    // The client over a link its owner made, connected or failed: sends
    // "HSUP" when it is up and queues the "CONN" log event either way.
    AdcClient(std::unique_ptr<StreamLink> link, const std::string& host, const std::string& nick, int64_t share,
        const AdcIdentity& identity);
    // The same over a connect its owner ran without waiting, once it has
    // ended; what the attempt noted about a TLS session follows as Status
    // events.
    AdcClient(HubConnectAttempt& ended, const std::string& nick, int64_t share, const AdcIdentity& identity);
    // A client without a connection, for feeding batches straight to
    // handleReceived (tests, fuzzing): it sends nothing, logs no "CONN".
    AdcClient(const std::string& nick, int64_t share, const AdcIdentity& identity);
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
    void close() override;

    HubEvent nextEvent() override;
    bool isConnected() override;
    // Once the hub lists its users, on a link still up.
    bool isLoggedIn() override;
    const std::string& connectFailure() const override;
    bool hasQueuedEvents() const override;
    int descriptor() const override;
    bool hasUnsent() const override;
    bool wasRedirected() const override;
    bool passwordRefused() const override;
    void handleReceived(const std::string& data) override;

    size_t userCount() const override;
    void copyUsers(HubUser* users, size_t capacity) const override;
    bool findUser(const std::string& nick, HubUser& record) const override;

    // The client's version as its own "BINF" gives it, fixed when the
    // library is built.
    static const char* clientVersion();

private:
    struct State;
    std::unique_ptr<State> state_;
};
