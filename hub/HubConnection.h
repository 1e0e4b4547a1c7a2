#pragma once
// One connection to one hub, whatever protocol it speaks: what the console,
// the chat log, reconnecting and the hub plug-in use. Each protocol is one
// unit behind it (HubClient for NMDC, AdcClient for ADC). Nothing happens
// between polls: every nextEvent and isConnected call first reads and
// parses what has arrived.

#include "hub/HubEvent.h"
#include "hub/UserList.h"

#include <cstddef>
#include <string>

class HubConnection {
public:
    virtual ~HubConnection() = default;

    // The hub's text encoding (any name iconv knows that keeps ASCII), set
    // before the first poll. False, and nothing changes, for an unknown
    // name. A protocol with a fixed encoding says so with a status line.
    virtual bool setEncoding(const std::string& name) = 0;

    // --- Sending half. Everything is dropped silently while the link is down.
    virtual void say(const std::string& message) = 0;
    virtual void sendPrivate(const std::string& nick, const std::string& message) = 0;
    // Marks the password as sent even when the link is down.
    virtual void sendPassword(const std::string& password) = 0;
    // Sends the protocol text unaltered and logs it.
    virtual void sendRaw(const std::string& text) = 0;
    // Closes the link; the user list and queued events stay.
    virtual void close() = 0;

    // --- Receiving half.
    // Polls, then hands out the oldest queued event (kind None when there is
    // none).
    virtual HubEvent nextEvent() = 0;
    // Polls, then tells whether the link is up.
    virtual bool isConnected() = 0;
    // Polls, then tells whether the hub has let us in (and the link is still
    // up): chat and private messages are for it only from then on, as a hub
    // that gets them in the middle of its log-in never finishes it.
    virtual bool isLoggedIn() = 0;
    // Why the connection could not be made ("Connection refused", "Host not
    // found", "Timed out", ...); empty when it was made. Does not poll.
    virtual const std::string& connectFailure() const = 0;
    // For an owner that waits with poll(2): whether the next poll has
    // something to hand out without new bytes from the socket, and the
    // link's descriptor (-1 when down). Neither polls.
    virtual bool hasQueuedEvents() const = 0;
    virtual int descriptor() const = 0;
    // Whether sent text waits for the socket: the next poll sends more of
    // it once the descriptor turns writable. Does not poll.
    virtual bool hasUnsent() const = 0;
    // Whether the hub ended this session in a way only the user can mend:
    // it sent us elsewhere, or it refused our password. Neither polls.
    virtual bool wasRedirected() const = 0;
    virtual bool passwordRefused() const = 0;
    // What a poll does with a batch taken from the link. Public so that
    // tests and fuzzers can feed exact batches.
    virtual void handleReceived(const std::string& data) = 0;

    // --- User list. These neither poll nor change the list.
    virtual size_t userCount() const = 0;
    virtual void copyUsers(HubUser* users, size_t capacity) const = 0;
    virtual bool findUser(const std::string& nick, HubUser& record) const = 0;
};
