#pragma once
// One connection to one NMDC hub: logs in with a nick, answers the lock,
// sends chat, keeps the hub's user list and queues everything the owner
// should know as HubEvents. Nothing happens between polls: every nextEvent
// and isConnected call first reads and parses what has arrived.

#include "hub/HubConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct HubKeepAlive;

class HubConnectAttempt;
struct HubAddress;
class StreamLink;

class HubClient : public HubConnection {
public:
    // Connects (blocking until the TCP connect succeeded, failed or ran out
    // of time) and queues the "CONN" log event either way.
    HubClient(const std::string& host, int port, const std::string& nick, int64_t share);
    // The client over a connect its owner ran without waiting
    // (startConnecting), once the attempt has ended: as the connecting
    // constructor leaves it, connected or not, "CONN" queued, then what the
    // attempt noted about a TLS session as Status events.
    HubClient(HubConnectAttempt& ended, const std::string& nick, int64_t share);
    // A client without a connection, for feeding batches straight to
    // handleReceived (tests, fuzzing): it sends nothing, logs no "CONN", and
    // behaves as after a lost link otherwise.
    HubClient(const std::string& nick, int64_t share);
    ~HubClient() override;
    HubClient(const HubClient&) = delete;
    HubClient& operator=(const HubClient&) = delete;

    // The console program's way in: any HubAddress text ("host" or
    // "host:port", port 411 by default, or a URL), share 0. An address that
    // cannot be read gives a client that never connected, its
    // connectFailure saying why.
    static std::unique_ptr<HubClient> connectAddress(const std::string& address, const std::string& nick);
    // A parsed address, for an owner that must not wait: the attempt it then
    // runs from its own poll(2), within the same time limit, TLS hubs judged
    // against the user's known_hubs file.
    static std::unique_ptr<HubConnectAttempt> startConnecting(const HubAddress& address);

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
    // Closes the link; the user list and queued events stay.
    void close() override;

    // --- Receiving half.
    // Polls, then hands out the oldest queued event (kind None when there is
    // none).
    HubEvent nextEvent() override;
    // Polls, then tells whether the link is up.
    bool isConnected() override;
    // Polls, then tells whether our own "$Hello" has come on a link still up.
    bool isLoggedIn() override;
    // Why the connection could not be made ("Connection refused", "Host not
    // found", "Timed out", ...); empty when it was made. Does not poll.
    const std::string& connectFailure() const override;
    // For an owner that waits with poll(2) instead of sleeping: whether the
    // next poll has something to hand out without new bytes from the socket
    // (queued events, bytes a send's receive took in, a loss not yet
    // reported), and the link's socket (-1 when down). Neither polls.
    bool hasQueuedEvents() const override;
    int descriptor() const override;
    bool hasUnsent() const override;
    // Whether the hub ended this session in a way only the user can mend:
    // it sent us elsewhere ($ForceMove, which also closes the link), or it
    // refused our password ($BadPass, or $ValidateDenide after one was
    // sent). Neither polls.
    bool wasRedirected() const override;
    bool passwordRefused() const override;
    // What a poll does with a batch taken from the link: frame it at '|' and
    // act on every complete command. Public so that tests can feed exact
    // batches.
    void handleReceived(const std::string& data) override;

    // --- User list. These neither poll nor change the list.
    size_t userCount() const override;
    void copyUsers(HubUser* users, size_t capacity) const override;
    bool findUser(const std::string& nick, HubUser& record) const override;

    // --- Protocol helpers.
    // Chat bodies: "&", "|" and "$" as entities, in that order.
    static std::string escapeText(const std::string& text);
    static std::string unescapeText(const std::string& text);
    // Hubs end the lines of multi-line texts (MOTD, help, rules) with CR LF:
    // a CR right before a line break or at the end goes, before anyone
    // shows, writes or hands on the text.
    static std::string stripLineEndCRs(const std::string& text);
    static std::string lockToKey(const std::string& lock);
    // The tag of the client's own "$MyINFO", fixed when the library is built.
    static const char* clientTag();

private:
    void attach(std::unique_ptr<StreamLink> link, const std::string& host, bool tls);

    struct State;
    std::unique_ptr<State> state_;
};
