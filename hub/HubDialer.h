#pragma once
// Starts every connect to a hub and opens the connection of the protocol
// its address names: the one place where an address becomes an NMDC or an
// ADC client, so that no owner branches on the protocol.

#include "hub/ClientSoftware.h"
#include "hub/HubAddress.h"
#include "hub/HubConnection.h"

#include <cstdint>
#include <memory>
#include <string>

class HubConnectAttempt;

// The connect (and for a TLS address the handshake and the keyprint's
// judgement), within the link's connect limit, TLS hubs judged against the
// user's known_hubs file: an owner that must not wait runs the attempt from
// its own poll(2), one that may runs it to its end.
std::unique_ptr<HubConnectAttempt> startHubConnect(const HubAddress& address);

// The hub client of the attempt's protocol over the attempt, once it has
// ended, connected or not; "CONN" queued either way. The software is how
// the client names itself to the hub.
std::unique_ptr<HubConnection> openHubConnection(HubConnectAttempt& ended, const std::string& nick, int64_t share,
    const ClientSoftware& software);
