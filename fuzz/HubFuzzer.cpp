// The hub client's receiving half on arbitrary bytes from a hub: batches
// fed as the socket might deliver them, every event drained after each, the
// user list read at the end. The first byte of the input chooses the batch
// cuts (see InputPieces.h); its low bits also choose the hub's encoding.
// Whatever an event holds, its shown form drives no terminal.
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputPieces.h"
#include "fuzz/ShownTextCheck.h"
#include "fuzz/UserListCheck.h"

#include <string>
#include <vector>

#include "hub/HubClient.h"

namespace {

// None first: most hubs are left as they send.
const char* const Encodings[] = { "", "CP1251", "windows-1252", "ISO-8859-2" };

void drain(HubClient& client)
{
    for (HubEvent event = client.nextEvent(); event.kind != HubEventKind::None; event = client.nextEvent()) {
        checkShown(event);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HubClient client("fuzzer", 1234, ClientSoftware { "<fuzzer V:1,M:P,H:1/0/0,S:5>", "fuzzer 1" });
    const char* encoding = Encodings[size > 0 ? data[0] % 4 : 0];
    if (*encoding)
        client.setEncoding(encoding);
    InputPieces pieces(data, size);
    std::string batch;
    while (pieces.next(batch)) {
        client.handleReceived(batch);
        drain(client);
    }
    checkListedUsersAreFound(client);
    return 0;
}
