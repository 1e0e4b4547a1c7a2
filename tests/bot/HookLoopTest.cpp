// The hooks called directly must behave as the loop's script text does:
// each case runs the same events both ways, on two engines set up alike,
// and compares errors, printed text and every global afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/HookLoop.h"
#include "velt/VeltScript.h"

namespace {

using bot::HookLoop;
using bot::LoopSpelling;

// What one engine gave out: the texts of its script errors and the bytes it printed. The two are
// collected apart, so a comparison tells whether each agrees, not how errors and output were
// interleaved.
struct Outcome {
    std::string errors;
    std::string printed;
};

// An engine set up with the builtins and console extras, plus a record of what it did. The output
// sink holds a pointer to this object, so a Bot has to stay where it was built for as long as its
// engine prints.
class Bot {
public:
    Bot()
    {
        installBuiltins(&engine);
        installConsoleExtras(&engine);
        // Appending by length keeps NUL bytes, which one of the cases passes as part of an
        // argument.
        engine.setOutputSink([this](const char* bytes, size_t length) { outcome.printed.append(bytes, length); });
    }
    // Runs work and turns a script error into a line of outcome.errors, so the test can carry on
    // with the same engine. Errors arrive as pointers, and the handler deletes what it caught once
    // the text is copied. Other exception types pass through.
    void guarded(const std::function<void()>& work)
    {
        try {
            work();
        } catch (CScriptException* e) {
            outcome.errors += e->errorText + "\n";
            delete e;
        }
    }
    // Gets the engine's globals as text by running trace() and cutting off what had been printed
    // before. With "ab" printed so far and trace() adding "T", it returns "T" and puts "ab" back,
    // so that the dump does not count as output of the case. The call is not guarded: an error in
    // trace() leaves this function as an exception.
    std::string globals()
    {
        std::string before = outcome.printed;
        engine.execute("trace();");
        std::string tree = outcome.printed.substr(before.size());
        outcome.printed = before;
        return tree;
    }

    CScriptEngine engine;
    Outcome outcome;
};

struct HookCase {
    const char* name;
    const char* setup;
    const char* list;
    // Plain values, not script text: the loop writes them into the call as quoted literals, bob as
    // "bob". The row with a NUL byte gives the length 6 to std::string, since construction from
    // the bare literal would stop after the "a".
    std::vector<std::string> arguments;
    LoopSpelling spelling;
    const char* prologue;  // nullptr: a plain loop; else guarded by the list's length
};

const std::string recorder = "log = \"\"; function rec(n, m) { log += n + \":\" + m + \";\"; }\n";

// Names end up in the test names, so they must differ from each other and hold just letters,
// digits and underscores. A row states no expected result: running the loop's text supplies it.
const HookCase hookCases[] = {
    {"two_hooks_in_order", "log = \"\"; _onPublic = [];"
     "_onPublic.push(function(n, m) { log += \"a\" + n + m; }); _onPublic.push(function(n, m) { log += \"b\" + m; });",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"a_failing_hook_stops_the_rest", "log = \"\"; _onPublic = [function(n, m) { log += 1; },"
     "function(n, m) { nothing(); }, function(n, m) { log += 3; }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"a_failing_hook_in_a_loop", "_onPublic = [function(n, m) { for (i = 0; i < 3; i++) if (i == 2) nothing(); }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"an_error_inside_eval_is_wrapped_twice", "_onPublic = [function(n, m) { eval(\"x = (\"); }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"fewer_parameters", "_onPublic = [function(n) { x = n; }];", "_onPublic", {"bob", "hi"},
     LoopSpelling::Console, nullptr},
    {"more_parameters", "_onPublic = [function(n, m, k) { x = n; }];", "_onPublic", {"bob", "hi"},
     LoopSpelling::Console, nullptr},
    {"not_a_function", "_onPublic = [function(n, m) { x = n; }, 5];", "_onPublic", {"bob", "hi"},
     LoopSpelling::Console, nullptr},
    {"a_hole_in_the_list", "_onPublic = []; _onPublic[2] = function(n, m) { x = n; };", "_onPublic",
     {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"no_list_at_all", "", "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"the_list_is_no_array", "_onPublic = 7;", "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"an_empty_list", "_onPublic = [];", "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"a_hook_adds_a_hook", "log = \"\"; _onPublic = [function(n, m) { log += \"a\";"
     " if (log.length < 3) _onPublic.push(function(n, m) { log += \"b\"; }); }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"a_hook_adds_a_number", "_onPublic = [function(n, m) { _onPublic.push(4); }];", "_onPublic", {"bob", "hi"},
     LoopSpelling::Console, nullptr},
    {"a_hook_moves_the_counter", "log = \"\"; _onPublic = [function(n, m) { log += \"a\"; _jsti = 1; },"
     "function(n, m) { log += \"b\"; }, function(n, m) { log += \"c\"; }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    // The loop's own step wraps round as script arithmetic does.
    {"a_hook_moves_the_counter_to_the_last_int",
     "calls = 0; _onPublic = [function(n, m) { _jsti = 2147483647; calls++; }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    // Handed over to the loop's text, whose syntax error quotes the text.
    {"a_hook_swaps_in_a_hook_taking_fewer_parameters",
     "_onPublic = [function(n, m) { _onPublic = [0, function(n) { }]; }];", "_onPublic", {"bob", "hi"},
     LoopSpelling::Console, nullptr},
    {"a_join_hook_swaps_in_a_hook_taking_none", "_onQuit = [function(n) { _onQuit = [0, function() { }]; }];",
     "_onQuit", {"carol"}, LoopSpelling::ChatLink, ""},
    // The loop's step fails on an object counter, at the step's column.
    {"a_hook_makes_the_counter_an_object", "_onPublic = [function(n, m) { _jsti = {}; }, function(n, m) { y = 1; }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"a_join_hook_makes_the_counter_an_array", "_onJoin = [function(n) { _jsti = [1]; }];", "_onJoin", {"carol"},
     LoopSpelling::ChatLink, "_joinAtLogin = 0; "},
    {"a_hook_makes_the_counter_a_text", "_onPublic = [function(n, m) { _jsti = \"x\"; }, function(n, m) { y = 1; }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"a_hook_replaces_the_list", "_onPublic = [function(n, m) { _onPublic = 3; }, function(n, m) { y = 1; }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"this_is_the_list", "_onPublic = [function(n, m) { len = this.length; }];", "_onPublic", {"bob", "hi"},
     LoopSpelling::Console, nullptr},
    {"a_hook_keeps_its_arguments", "kept = []; _onPublic = [function(n, m) { kept.push(n); n = \"changed\"; }];",
     "_onPublic", {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"arguments_are_literals", "log = \"\"; _onPublic = [function(n, m) { log += n + m; }];", "_onPublic",
     {std::string("a\0b\"q\\", 6), "line\none \"two\""}, LoopSpelling::Console, nullptr},
    {"a_hook_prints", "_onPublic = [function(n, m) { trace(); return 1; new Nowhere(); }];", "_onPublic",
     {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"tick_hooks", "t = 0; _onTick = [function() { t++; }, function() { t += 10; }];", "_onTick", {},
     LoopSpelling::Console, nullptr},
    {"a_failing_tick_hook", "_onTick = [function() { nothing(); }];", "_onTick", {}, LoopSpelling::Console, nullptr},
    {"chatlink_spelling_columns", "_onPublic = [function(n, m) { nothing(); }];", "_onPublic",
     {"somebody", "a longer message"}, LoopSpelling::ChatLink, nullptr},
    {"chatlink_not_a_function", "_onPrivate = [1];", "_onPrivate", {"somebody", "pm"}, LoopSpelling::ChatLink,
     nullptr},
    {"join_hooks_at_login", "who = \"\"; _onJoin = [function(n) { who += n + _joinAtLogin; }];", "_onJoin",
     {"carol"}, LoopSpelling::Console, "_joinAtLogin = 1; "},
    {"join_hooks_empty_list_leave_the_counter", "_jsti = 42; _onJoin = [];", "_onJoin", {"carol"},
     LoopSpelling::Console, "_joinAtLogin = 0; "},
    {"quit_hooks_failing", "_onQuit = [function(n) { nothing(n); }];", "_onQuit", {"carol"},
     LoopSpelling::ChatLink, ""},
    {"a_length_member_on_the_list", "_onPublic = [function(n, m) { x = 1; }]; _onPublic.length = 0;", "_onPublic",
     {"bob", "hi"}, LoopSpelling::Console, nullptr},
    {"more_hooks_than_a_loop_may_run",
     "_onTick = []; for (i = 0; i < 8191; i++) _onTick.push(function() { });"
     "for (i = 0; i < 5; i++) _onTick.push(function() { });",
     "_onTick", {}, LoopSpelling::Console, nullptr},
};

class HookTable : public testing::TestWithParam<HookCase> {};

HookLoop loopOf(const HookCase& c)
{
    HookLoop loop(c.spelling, c.list, c.arguments);
    // The pointer is tested, not the text, so a row with any prologue at all, however short, also
    // gets the length check.
    if (c.prologue) {
        loop.setPrologue(c.prologue);
        // The check encloses the prologue as well as the loop. With an empty list neither runs,
        // and a counter set up as _jsti = 42 keeps its value.
        loop.setOnlyWhenNotEmpty(true);
    }
    return loop;
}

// Prepares two engines alike, dispatches the same loop on one as script text and on the other by
// direct calls, then compares the records. Agreement is what is tested: a row whose hooks fail
// passes when both sides fail with the same text.
TEST_P(HookTable, CallsAsTheLoopTextDoes)
{
    const HookCase& c = GetParam();
    Bot asText, direct;
    // Setup is guarded too, so a script error in it becomes part of the compared text rather than
    // ending the test.
    asText.guarded([&] { asText.engine.execute(c.setup); });
    direct.guarded([&] { direct.engine.execute(c.setup); });
    const HookLoop loop = loopOf(c);
    // Twice: what the first dispatch left behind is the second one's start.
    for (int event = 0; event < 2; event++) {
        // Each dispatch has a guard of its own: a script error in the first event is recorded and
        // the second event still runs, on the globals the first one left.
        asText.guarded([&] { asText.engine.execute(loop.text()); });
        direct.guarded([&] { loop.run(direct.engine); });
    }
    EXPECT_EQ(asText.outcome.errors, direct.outcome.errors);
    EXPECT_EQ(asText.outcome.printed, direct.outcome.printed);
    EXPECT_EQ(asText.globals(), direct.globals());
}

INSTANTIATE_TEST_SUITE_P(Bot, HookTable, testing::ValuesIn(hookCases),
                         [](const testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

// The loops the console, chatlink and velt-host have always run, to the
// byte: their spelling decides the columns of every error text.
TEST(Bot, LoopTextsKeepTheirSpelling)
{
    EXPECT_EQ("for(_jsti = 0; _jsti < _onPublic.length; _jsti++) _onPublic[_jsti](\"bob\", \"hi\");",
              HookLoop(LoopSpelling::Console, "_onPublic", {"bob", "hi"}).text());
    // Without arguments the call still needs its parentheses, with nothing between them.
    EXPECT_EQ("for(_jsti = 0; _jsti < _onTick.length; _jsti++) _onTick[_jsti]();",
              HookLoop(LoopSpelling::Console, "_onTick", {}).text());
    // ChatLink's header starts with "for( _jsti=0;", 13 characters against 14 for Console's
    // "for(_jsti = 0;", so what follows stands one column further left for the same list name.
    EXPECT_EQ("for( _jsti=0; _jsti < _onPrivate.length; _jsti++) _onPrivate[_jsti](\"a\", \"b\");",
              HookLoop(LoopSpelling::ChatLink, "_onPrivate", {"a", "b"}).text());
    HookLoop join(LoopSpelling::Console, "_onJoin", {"c"});
    // The text goes in as it stands, straight before the for, so the prologue has to bring its own
    // semicolon and trailing space.
    join.setPrologue("_joinAtLogin = 1; ");
    join.setOnlyWhenNotEmpty(true);
    EXPECT_EQ("if (_onJoin.length > 0) { _joinAtLogin = 1; for(_jsti = 0; _jsti < _onJoin.length; _jsti++) "
              "_onJoin[_jsti](\"c\"); }",
              join.text());
    HookLoop quit(LoopSpelling::ChatLink, "_onQuit", {"c"});
    quit.setOnlyWhenNotEmpty(true);
    EXPECT_EQ("if (_onQuit.length > 0) { for( _jsti=0; _jsti < _onQuit.length; _jsti++) _onQuit[_jsti](\"c\"); }",
              quit.text());
}

} // namespace
