#pragma once
// Opens a hub connection of the protocol its address names: the one place
// where an address becomes an NMDC or an ADC client, so that no owner
// branches on the protocol.

#include "hub/HubAddress.h"
#include "hub/HubConnection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class ConnectAttempt;
}

// The TCP connect to the address's host and port, for an owner that must
// not wait: it runs the attempt from its own poll(2).
std::unique_ptr<platform::ConnectAttempt> startHubConnect(const HubAddress& address);

// The hub client over an attempt that has ended, connected or not; "CONN"
// queued either way.
std::unique_ptr<HubConnection> openHubConnection(
    const HubAddress& address, platform::ConnectAttempt& ended, const std::string& nick, int64_t share);

// Connects, blocking until the connect succeeded, failed or ran out of time.
std::unique_ptr<HubConnection> connectHub(const HubAddress& address, const std::string& nick, int64_t share);
