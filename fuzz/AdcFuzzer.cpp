// The ADC client's receiving half on arbitrary bytes from a hub: batches
// fed as the socket might deliver them, every event drained after each and
// answered the way owners answer (the password, chat back), the user list
// read at the end; whatever an event holds, its shown form drives no
// terminal. The first byte of the input chooses the batch cuts (see
// InputPieces.h).
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputPieces.h"
#include "fuzz/ShownTextCheck.h"
#include "fuzz/UserListCheck.h"

#include <memory>
#include <string>
#include <vector>

#include "hub/AdcClient.h"
#include "net/StreamLink.h"

namespace {

// Up until closed, takes every send and delivers nothing: the sending
// half then runs on what the hub's bytes made of the client's state.
class SinkLink : public StreamLink {
public:
    bool isConnected() const override { return up_; }
    const std::string& failure() const override { return failure_; }
    void receive() override {}
    std::string takeReceived() override { return std::string(); }
    bool hasReceived() const override { return false; }
    void send(const char*) override {}
    void close() override { up_ = false; }
    int descriptor() const override { return -1; }

private:
    bool up_ = true;
    std::string failure_;
};

void drain(AdcClient& client)
{
    for (HubEvent event = client.nextEvent(); event.kind != HubEventKind::None; event = client.nextEvent()) {
        checkShown(event);
        if (event.kind == HubEventKind::PasswordRequest)
            client.sendPassword("secret");
        else if (event.kind == HubEventKind::Private)
            client.sendPrivate(event.source, event.text);
        else if (event.kind == HubEventKind::Public)
            client.say(event.text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AdcClient client(std::unique_ptr<StreamLink>(new SinkLink()), "fuzz.example", "fuzzer", 1234,
        adcIdentityOf(std::string(24, '\x42')), ClientSoftware { "<fuzzer V:1,M:P,H:1/0/0,S:5>", "fuzzer 1" });
    InputPieces pieces(data, size);
    std::string batch;
    while (pieces.next(batch)) {
        client.handleReceived(batch);
        drain(client);
    }
    checkListedUsersAreFound(client);
    return 0;
}
