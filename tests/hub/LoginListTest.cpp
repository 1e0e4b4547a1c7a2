// Telling the hub's log-in list from later arrivals, on made-up timelines:
// each step is an event taken at a millisecond tick.

#include "hub/LoginList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Step {
    // Wraps like the 32-bit tick it stands for, which the last row of the table uses.
    uint32_t at;
    char what;        // 'L' own log-in, 'J' a join, 'N' an empty poll, 'P' public chat
    const char* nick; // for joins
};

// The joins in order, each marked "list" or "new".
std::string classify(const std::vector<Step>& steps)
{
    // One list sees the whole timeline, since each answer depends on the events and ticks before
    // it.
    LoginList list;
    std::string marks;
    for (const Step& step : steps) {
        HubEvent event;
        if (step.what == 'L')
            event = HubEvent { HubEventKind::Status, "", "Joined the hub as 'me'." };
        else if (step.what == 'J')
            event = HubEvent { HubEventKind::Join, step.nick, "" };
        else if (step.what == 'P')
            event = HubEvent { HubEventKind::Public, "bob", "hi" };
        // Empty polls and chat are observed as well, because an empty poll is what can end the
        // list; only the answers for joins are kept.
        bool atLogin = list.observe(event, step.at);
        if (step.what == 'J')
            marks += std::string(atLogin ? "list " : "new ") + step.nick + ";";
    }
    return marks;
}

// Time alone does not end the list: it takes an empty poll after a long enough quiet spell. In the
// first row the poll at 402 comes 1 ms after the last join and changes nothing, the one at 1402
// comes 1001 ms after it and ends the list, so "c" is new. In the busy row 8990 ms pass between
// two joins without an empty poll, so both still belong to the list. In the wrapping row,
// 0xFFFFFFF0 to 100 is only 116 ms in unsigned arithmetic.
TEST(LoginList, TellsTheLogInListFromLaterArrivals)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* marks;
    } rows[] = {
        { "list right after log-in, newcomer two seconds later",
            { { 0, 'L', "" }, { 400, 'J', "a" }, { 401, 'J', "b" }, { 402, 'N', "" }, { 1402, 'N', "" },
              { 2402, 'J', "c" } },
            "list a;list b;new c;" },
        { "pauses under a second inside the list",
            { { 0, 'L', "" }, { 10, 'J', "a" }, { 500, 'N', "" }, { 900, 'J', "b" }, { 1800, 'N', "" },
              { 1850, 'J', "c" } },
            "list a;list b;list c;" },
        { "a busy client: no empty poll during the gap, the backlog is the list",
            { { 0, 'L', "" }, { 10, 'J', "a" }, { 9000, 'J', "b" }, { 9001, 'N', "" }, { 9500, 'J', "c" } },
            "list a;list b;list c;" },
        { "chat does not keep the list open",
            { { 0, 'L', "" }, { 10, 'J', "a" }, { 600, 'P', "" }, { 1100, 'P', "" }, { 1200, 'N', "" },
              { 1300, 'J', "b" } },
            "list a;new b;" },
        { "the list may start up to five seconds after log-in",
            { { 0, 'L', "" }, { 1000, 'N', "" }, { 4000, 'N', "" }, { 4900, 'J', "a" }, { 5000, 'N', "" },
              { 7000, 'N', "" }, { 7100, 'J', "b" } },
            "list a;new b;" },
        { "a hub that lists nobody: the first arrival after five seconds is new",
            { { 0, 'L', "" }, { 5000, 'N', "" }, { 5200, 'J', "a" } }, "new a;" },
        { "no log-in seen: nothing is from the list",
            { { 0, 'J', "a" } }, "new a;" },
        { "a new log-in starts a new list",
            { { 0, 'L', "" }, { 10, 'J', "a" }, { 2000, 'N', "" }, { 3000, 'L', "" }, { 3100, 'J', "b" },
              { 3200, 'N', "" }, { 4300, 'N', "" }, { 4400, 'J', "c" } },
            "list a;list b;new c;" },
        { "the millisecond tick may wrap",
            { { 0xFFFFFF00u, 'L', "" }, { 0xFFFFFFF0u, 'J', "a" }, { 100, 'J', "b" }, { 200, 'N', "" },
              { 1200, 'N', "" }, { 1300, 'J', "c" } },
            "list a;list b;new c;" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(classify(row.steps), row.marks);
    }
}

TEST(LoginList, SaysWhenAnEmptyPollCouldEndTheList)
{
    LoginList list;
    // -1 means that no list is open, so there is nothing to wait for.
    EXPECT_EQ(list.msUntilDecision(0), -1);
    list.observe(HubEvent { HubEventKind::Status, "", "Joined the hub as 'me'." }, 100);
    // Before the first join the longer limit applies, counted from the log-in.
    EXPECT_EQ(list.msUntilDecision(100), static_cast<int>(LoginList::FirstEntryMs));
    list.observe(HubEvent { HubEventKind::Join, "a", "" }, 200);
    // The join at 200 restarts the count with the shorter limit, and 500 ms of it have passed by
    // 700.
    EXPECT_EQ(list.msUntilDecision(700), static_cast<int>(LoginList::QuietMs) - 500);
    // The limit is reached, yet the list stays open until an empty poll is observed; after that
    // the answer is -1 again.
    EXPECT_EQ(list.msUntilDecision(1200), 0);
    list.observe(HubEvent {}, 1200);
    EXPECT_EQ(list.msUntilDecision(1200), -1);
}

} // namespace
