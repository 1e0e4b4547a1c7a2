#pragma once
// Opening a hub connection without waiting in it, whatever protocol then
// runs over it: the TCP connect, then for a TLS address the handshake and
// the judgement of the hub's certificate by its keyprint, pinned in the
// address or trusted on first use (KnownHubs). Each step is taken when the
// owner's poll(2) says it can go on, all within one time limit. A refused
// certificate ends the attempt as a failed connect before a byte of the
// hub protocol is sent; a failed handshake never falls back to plain text.

#include "hub/HubAddress.h"

#include <memory>
#include <string>
#include <vector>

class StreamLink;

class HubConnectAttempt {
public:
    // Starts the look-up. knownHubsPath is the trust-on-first-use file for
    // TLS hubs without a pinned keyprint.
    HubConnectAttempt(const HubAddress& address, const std::string& knownHubsPath, int timeLimitMs);
    ~HubConnectAttempt();
    HubConnectAttempt(const HubConnectAttempt&) = delete;
    HubConnectAttempt& operator=(const HubConnectAttempt&) = delete;

    // Takes every step that can be taken now without waiting; true once the
    // attempt has ended, connected or not.
    bool advance();
    bool hasEnded() const;
    // For owners that may wait: advances until the attempt has ended.
    void runToEnd();

    // What to wait for before the next advance, while it has not ended: the
    // descriptor to turn readable, or writable when waitsForWritable, but
    // no longer than millisecondsLeft.
    int descriptor() const;
    bool waitsForWritable() const;
    int millisecondsLeft() const;

    const HubAddress& address() const;
    // Once ended: the link (taken once), connected or not; why there is no
    // connection, in words for the user; and lines about the TLS session
    // for the user (its keyprint, version and cipher; a keyprint learnt).
    std::unique_ptr<StreamLink> takeLink();
    const std::string& failure() const;
    const std::vector<std::string>& notes() const;
    // Whether it ended because the hub's certificate was not the one its
    // keyprint must be: trying again would only meet it again.
    bool certificateRefused() const;
    // Once ended by a certificate other than the one remembered for the hub
    // (not one pinned in the address): the keyprint the hub presented, for
    // the user to trust in its place; empty otherwise.
    const std::string& changedKeyprint() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
