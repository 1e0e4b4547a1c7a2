#include "hub/HubDialer.h"

#include "common/DataFolder.h"
#include "hub/AdcClient.h"
#include "hub/HubClient.h"
#include "net/TcpLink.h"
#include "platform/ConnectAttempt.h"
#include "platform/Wait.h"

namespace {

// A link whose connect failed before it began, with the reason.
class RefusedLink : public ByteLink {
public:
    explicit RefusedLink(std::string failure) : failure_(std::move(failure)) {}
    bool isConnected() const override { return false; }
    const std::string& failure() const override { return failure_; }
    void receive() override {}
    std::string takeReceived() override { return std::string(); }
    bool hasReceived() const override { return false; }
    void send(const char*) override {}
    void close() override {}
    int descriptor() const override { return -1; }

private:
    std::string failure_;
};

// The stream over the connected socket. Hub connections over TLS are not
// carried yet: such an address fails its connect rather than speak plain
// text to a hub that expects TLS.
std::unique_ptr<ByteLink> makeLink(const HubAddress& address, platform::ConnectAttempt& ended)
{
    if (address.tls)
        return std::unique_ptr<ByteLink>(new RefusedLink("TLS hub connections are not supported"));
    return std::unique_ptr<ByteLink>(new TcpLink(ended));
}

std::unique_ptr<HubConnection> makeClient(
    const HubAddress& address, std::unique_ptr<ByteLink> link, const std::string& nick, int64_t share)
{
    if (address.protocol == HubProtocol::Adc) {
        const AdcIdentity identity = loadAdcIdentity(dataFolderPath());
        return std::unique_ptr<HubConnection>(new AdcClient(std::move(link), address.host, nick, share, identity));
    }
    return std::unique_ptr<HubConnection>(new HubClient(std::move(link), address.host, nick, share));
}

} // namespace

std::unique_ptr<platform::ConnectAttempt> startHubConnect(const HubAddress& address)
{
    return std::unique_ptr<platform::ConnectAttempt>(
        new platform::ConnectAttempt(address.host.c_str(), address.port, TcpLink::DefaultConnectTimeLimitMs));
}

std::unique_ptr<HubConnection> openHubConnection(
    const HubAddress& address, platform::ConnectAttempt& ended, const std::string& nick, int64_t share)
{
    return makeClient(address, makeLink(address, ended), nick, share);
}

std::unique_ptr<HubConnection> connectHub(const HubAddress& address, const std::string& nick, int64_t share)
{
    std::unique_ptr<platform::ConnectAttempt> attempt = startHubConnect(address);
    while (!attempt->advance()) {
        if (attempt->waitsForWritable())
            platform::waitForWritable(attempt->descriptor(), attempt->millisecondsLeft());
        else
            platform::waitForReadable({ attempt->descriptor() }, attempt->millisecondsLeft());
    }
    return openHubConnection(address, *attempt, nick, share);
}
