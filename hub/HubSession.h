#pragma once
// What the client of each protocol keeps alike: its link, the queue of
// events for the owner, the framing of received batches into commands and
// the flags that tell how a session ended. The protocol unit reads the
// commands; this reads the link.

#include "hub/HubEvent.h"
#include "net/StreamLink.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

// How a hub connection notices a link that has gone dead without a word
// (a hub or a network in between that stopped answering) and keeps a
// quiet one open. Short times are for tests.
struct HubKeepAlive {
    // TCP keepalive: the first probe after this long without traffic, then
    // one every intervalSeconds; probes unanswered end the link, as a lost
    // connection: about two minutes with these.
    int idleSeconds = 60;
    int intervalSeconds = 10;
    int probes = 6;
    // The protocol's empty command goes after this long without sending,
    // for hubs that drop users who say nothing.
    uint32_t quietSendMs = 120000;
};

class HubSession {
public:
    using PieceHandler = std::function<void(const std::string& piece)>;

    // Commands end at delimiter; an unfinished one longer than maxPending
    // bytes is dropped. Without a link yet: one that never connected.
    HubSession(const char* delimiter, size_t maxPending);

    // Takes the link, sets its keepalive, receives once and queues the
    // "CONN" log event.
    void attach(std::unique_ptr<StreamLink> link, const std::string& host);
    // Replaces the keep-alive settings, on the link already up too.
    void setKeepAlive(const HubKeepAlive& settings);
    const HubKeepAlive& keepAlive() const { return keepAlive_; }
    // Whether the link is up and nothing was sent for keepAlive().quietSendMs.
    bool quietTooLong() const;

    // A hub of the other protocol waits for us to speak first, or speaks a
    // tongue this one never frames: unless something this protocol expects
    // arrives (answered()) within the connect's time limit from attach, or
    // a first batch opens with foreignLead (0 for none), the session shows
    // cause as its one line and ends, as a connect that failed.
    void expectAnswer(const std::string& cause, char foreignLead);
    void answered() { answered_ = true; }

    // Chat, private messages and status lines lose the CRs of CR LF ends.
    void queue(HubEventKind kind, std::string source = std::string(), std::string text = std::string());
    // Sends while the link is up, with logText as the "SEND" trace.
    void send(const std::string& text, const std::string& logText);

    // Sends on what the link kept unsent, then receives and hands each
    // complete command to handle, unless the owner is behind; then reports
    // a link lost after data, once.
    void poll(const PieceHandler& handle);
    // One batch, as a poll takes it: traced as "RECV", then framed.
    void frame(const std::string& data, const PieceHandler& handle);

    // The oldest queued event, kind None when there is none. Does not poll.
    HubEvent next();
    bool hasQueuedEvents() const;

    StreamLink& link() { return *link_; }
    const StreamLink& link() const { return *link_; }
    size_t queued() const { return events_.size(); }

    bool redirected = false;
    bool passwordRefused = false;
    // The hub has let us in: chat may go from now on.
    bool loggedIn = false;

private:
    bool answerOverdue() const;
    bool opensForeign(const std::string& data) const;
    void giveUpOnProtocol();

    const std::string delimiter_;
    const size_t maxPending_;
    std::unique_ptr<StreamLink> link_;
    std::deque<HubEvent> events_;
    std::string pending_;
    bool gotData_ = false;
    HubKeepAlive keepAlive_;
    uint32_t lastSendTick_ = 0;
    std::string wrongProtocolCause_; // empty: nothing is expected
    char foreignLead_ = 0;
    bool answered_ = false;
    uint32_t attachTick_ = 0;
};

// Hubs end the lines of multi-line texts (MOTD, help, rules) with CR LF:
// a CR right before a line break or at the end goes.
std::string withoutLineEndCRs(const std::string& text);
