#include "hub/HubDialer.h"

#include "common/DataFolder.h"
#include "hub/AdcClient.h"
#include "hub/HubClient.h"
#include "hub/HubConnectAttempt.h"

std::unique_ptr<HubConnectAttempt> startHubConnect(const HubAddress& address)
{
    return HubClient::startConnecting(address);
}

std::unique_ptr<HubConnection> openHubConnection(HubConnectAttempt& ended, const std::string& nick, int64_t share)
{
    if (ended.address().protocol == HubProtocol::Adc)
        return std::unique_ptr<HubConnection>(
            new AdcClient(ended, nick, share, loadAdcIdentityFile(adcPidFile(dataFolderPath()))));
    return std::unique_ptr<HubConnection>(new HubClient(ended, nick, share));
}
