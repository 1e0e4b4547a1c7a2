#pragma once
// One connection to one NMDC hub: logs in with a nick, answers the lock,
// sends chat, keeps the hub's user list and queues everything the owner
// should know as HubEvents. Nothing happens between polls: every nextEvent
// and isConnected call first reads and parses what has arrived.

#include "hub/ClientSoftware.h"
#include "hub/SessionConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct HubKeepAlive;

class HubConnectAttempt;
struct HubAddress;
class StreamLink;

class HubClient : public SessionConnection {
public:
    // The client over a connect its owner ran without waiting
    // (startHubConnect), once the attempt has ended, connected or not:
    // "CONN" queued, then what the attempt noted about a TLS session as
    // Status events. The software is how it names itself in "$MyINFO".
    HubClient(HubConnectAttempt& ended, const std::string& nick, int64_t share, const ClientSoftware& software);
    // A client without a connection, for feeding batches straight to
    // handleReceived (tests, fuzzing): it sends nothing, logs no "CONN", and
    // behaves as after a lost link otherwise.
    HubClient(const std::string& nick, int64_t share, const ClientSoftware& software);
    ~HubClient() override;
    HubClient(const HubClient&) = delete;
    HubClient& operator=(const HubClient&) = delete;


    // The hub's text encoding (any name iconv knows that keeps ASCII), set
    // before the first poll, as the nick is part of the log-in: from then on
    // chat, nicks and status texts are handed out in UTF-8, and what is sent
    // is converted to the hub's encoding. Without it bytes pass unchanged.
    // False, and nothing changes, for an unknown name.
    bool setEncoding(const std::string& name) override;
    // Replaces the keep-alive settings, on the link already up too.
    void setKeepAlive(const HubKeepAlive& settings);

    // --- Sending half. Everything is dropped silently while the link is down.
    void say(const std::string& message) override;
    void sendPrivate(const std::string& nick, const std::string& message) override;
    // Marks the password as sent even when the link is down.
    void sendPassword(const std::string& password) override;
    // Sends the protocol text unaltered and logs it.
    void sendRaw(const std::string& text) override;

    // --- Receiving half; the rest is SessionConnection's. The hub ends a
    // session for good when it sends us elsewhere ($ForceMove, which also
    // closes the link) or refuses our password ($BadPass, or $ValidateDenide
    // after one was sent).
    // What a poll does with a batch taken from the link: frame it at '|' and
    // act on every complete command. Public so that tests can feed exact
    // batches.
    void handleReceived(const std::string& data) override;

    // --- Protocol helpers.
    // Chat bodies: "&", "|" and "$" as entities, in that order.
    static std::string escapeText(const std::string& text);
    static std::string unescapeText(const std::string& text);
    // Hubs end the lines of multi-line texts (MOTD, help, rules) with CR LF:
    // a CR right before a line break or at the end goes, before anyone
    // shows, writes or hands on the text.
    static std::string stripLineEndCRs(const std::string& text);
    static std::string lockToKey(const std::string& lock);

private:
    void poll() override;
    void attach(std::unique_ptr<StreamLink> link, const std::string& host, bool tls);

    struct State;
    std::unique_ptr<State> state_;
};
