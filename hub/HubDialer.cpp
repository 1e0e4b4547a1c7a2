/*
 * Turns an address into a running connect attempt, and the ended attempt into the client that
 * speaks the address's protocol.
 */
#include "hub/HubDialer.h"

#include "common/DataFolder.h"
#include "hub/AdcClient.h"
#include "hub/HubClient.h"
#include "hub/HubConnectAttempt.h"
#include "hub/KnownHubs.h"
#include "net/TcpLink.h"

std::unique_ptr<HubConnectAttempt> startHubConnect(const HubAddress& address)
{
    return std::unique_ptr<HubConnectAttempt>(
        new HubConnectAttempt(address, KnownHubs::defaultPath(), TcpLink::DefaultConnectTimeLimitMs));
}

std::unique_ptr<HubConnection> openHubConnection(HubConnectAttempt& ended, const std::string& nick, int64_t share,
    const ClientSoftware& software)
{
    // Only ADC needs the identity file, so it is loaded here, each time such a client is opened;
    // any other protocol gets HubClient.
    if (ended.address().protocol == HubProtocol::Adc)
        return std::unique_ptr<HubConnection>(
            new AdcClient(ended, nick, share, loadAdcIdentityFile(adcPidFile(dataFolderPath())), software));
    return std::unique_ptr<HubConnection>(new HubClient(ended, nick, share, software));
}
