// The hub plug-in's build of the client: the same client with its own tag
// in the "$MyINFO" it announces, and the share it was given.

#include "hub/HubClient.h"
#include "tests/hub/HubDriver.h"

#include <gtest/gtest.h>

namespace {

using namespace hubtest;

TEST(PluginBuild, AnnouncesItsTagAndFullShare)
{
    EXPECT_STREQ(HubClient::clientTag(), "<velt V:1,M:P,H:1/0/0,S:5>");
    struct Row {
        int64_t share;
        const char* text;
    };
    for (const Row& row : { Row { 0, "0" }, Row { 5000000000LL, "5000000000" }, Row { -5, "-5" } }) {
        FedClient fed("bot", row.share);
        fed.feed("$Hello bot|");
        const std::string expected = "$Version 1,0091|$GetNickList|$MyINFO $ALL bot <velt V:1,M:P,H:1/0/0,S:5>$ $10  $$"
            + std::string(row.text) + "$|";
        ASSERT_TRUE(fed.hub.waitFor(expected));
        EXPECT_EQ(fed.hub.received(), expected);
    }
}

} // namespace
