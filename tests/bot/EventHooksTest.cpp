// Hub events reach the hook lists they are for, with the hub named, and
// joins and parts cost nothing for a script that never made their lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/EventHooks.h"
#include "velt/VeltScript.h"

namespace {

using bot::EventHooks;
using bot::HookLoop;
using bot::LoopSpelling;

struct Routed {
    CScriptEngine engine;
    std::vector<std::string> errors;
    EventHooks hooks { LoopSpelling::Console, [this](const HookLoop& loop) {
                          try {
                              loop.run(engine);
                          } catch (CScriptException* e) {
                              errors.push_back(e->errorText);
                              delete e;
                          }
                      } };

    Routed() { installBuiltins(&engine); }
    std::string value(const std::string& expression) { return engine.evaluate(expression)->getString(); }
};

TEST(EventHooks, EachEventReachesItsListWithTheHubNamed)
{
    struct Row {
        const char* name;
        HubEvent event;
        bool atLogin;
        const char* heard;
    };
    const std::vector<Row> rows = {
        { "public", { HubEventKind::Public, "bob", "hi" }, false, "pub bob hi 2 hub:2" },
        { "private", { HubEventKind::Private, "ann", "psst" }, false, "pm ann psst 2 hub:2" },
        { "join in the log-in burst", { HubEventKind::Join, "cy", "" }, true, "join cy 1 2 hub:2" },
        { "join later", { HubEventKind::Join, "cy", "" }, false, "join cy 0 2 hub:2" },
        { "part", { HubEventKind::Quit, "dee", "" }, false, "quit dee 2 hub:2" },
        { "status lines call nothing", { HubEventKind::Status, "", "x" }, false, "" },
    };
    for (const Row& row : rows) {
        Routed bot;
        bot.engine.execute("heard = \"\";"
                           "function where() { return \" \" + _hub + \" \" + _hubAddress; }"
                           "_onPublic = [function(n, m) { heard = \"pub \" + n + \" \" + m + where(); }];"
                           "_onPrivate = [function(n, m) { heard = \"pm \" + n + \" \" + m + where(); }];"
                           "_onJoin = [function(n) { heard = \"join \" + n + \" \" + _joinAtLogin + where(); }];"
                           "_onQuit = [function(n) { heard = \"quit \" + n + where(); }];");
        bot.hooks.dispatch(bot.engine, { 2, "hub:2" }, row.event, row.atLogin);
        EXPECT_EQ(bot.value("heard"), row.heard) << row.name;
        EXPECT_TRUE(bot.errors.empty()) << row.name;
    }
}

TEST(EventHooks, JoinsAndPartsWithoutTheirListsRunNothing)
{
    Routed bot;
    bot.hooks.dispatch(bot.engine, { 1, "hub" }, { HubEventKind::Join, "cy", "" }, true);
    bot.hooks.dispatch(bot.engine, { 1, "hub" }, { HubEventKind::Quit, "cy", "" }, false);
    for (const char* name : { "_jsti", "_joinAtLogin", "_hub", "_onJoin" })
        EXPECT_EQ(bot.engine.getGlobal(name).get(), nullptr) << name;
    EXPECT_TRUE(bot.errors.empty());
}

TEST(EventHooks, AFailingHookGoesToTheHostsRunner)
{
    Routed bot;
    bot.engine.execute("_onPublic = [function(n, m) { nothing(); }];");
    bot.hooks.dispatch(bot.engine, { 1, "hub" }, { HubEventKind::Public, "bob", "hi" }, false);
    ASSERT_EQ(bot.errors.size(), 1u);
    EXPECT_NE(bot.errors[0].find("Expecting 'nothing' to be a function"), std::string::npos) << bot.errors[0];
}

} // namespace
