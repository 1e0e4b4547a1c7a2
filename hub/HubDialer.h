#pragma once
// Opens a hub connection of the protocol its address names: the one place
// where an address becomes an NMDC or an ADC client, so that no owner
// branches on the protocol.

#include "hub/HubAddress.h"
#include "hub/HubConnection.h"

#include <cstdint>
#include <memory>
#include <string>

class HubConnectAttempt;

// The connect (and for a TLS address the handshake and the keyprint's
// judgement), for an owner that must not wait: it runs the attempt from
// its own poll(2), or to its end.
std::unique_ptr<HubConnectAttempt> startHubConnect(const HubAddress& address);

// The hub client of the attempt's protocol over the attempt, once it has
// ended, connected or not; "CONN" queued either way.
std::unique_ptr<HubConnection> openHubConnection(HubConnectAttempt& ended, const std::string& nick, int64_t share);
