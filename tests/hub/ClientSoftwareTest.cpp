// One build of the client for every owner: each announces the tag it
// passes in the "$MyINFO" it sends, with the share it was given.

#include "hub/HubClient.h"
#include "tests/hub/HubDriver.h"

#include <gtest/gtest.h>

namespace {

using namespace hubtest;

TEST(ClientSoftware, TheTagGivenIsAnnouncedWithTheFullShare)
{
    const ClientSoftware plugin { "<velt V:1,M:P,H:1/0/0,S:5>", "velt 1" };
    struct Row {
        int64_t share;
        const char* text;
    };
    for (const Row& row : { Row { 0, "0" }, Row { 5000000000LL, "5000000000" }, Row { -5, "-5" } }) {
        FedClient fed("bot", row.share, plugin);
        fed.feed("$Hello bot|");
        const std::string expected = "$Version 1,0091|$GetNickList|$MyINFO $ALL bot <velt V:1,M:P,H:1/0/0,S:5>$ $10  $$"
            + std::string(row.text) + "$|";
        ASSERT_TRUE(fed.hub.waitFor(expected));
        EXPECT_EQ(fed.hub.received(), expected);
    }
}

} // namespace
