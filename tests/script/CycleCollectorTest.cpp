// The cycle collector: cycles scripts make are freed once nothing holds
// them, everything still reachable stays intact, and nothing is collected
// while a script runs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/CycleCollector.h"
#include "script/ScriptInternals.h"
#include "tests/script/ScriptTestSupport.h"

namespace veltscript {

namespace {

struct CycleCase {
    const char* name;
    const char* setup;    // run once: functions and classes the rounds use
    const char* round;    // leaves one more unreachable cycle each time
    const char* keep;     // builds the same kind of cycle and keeps it reachable
    const char* walk;     // an expression that walks the kept cycle
    const char* expected; // its text
};

const CycleCase cycleCases[] = {
    {"self_member", "", "a = {}; a.self = a; a.v = 1; a = 0;",
     "k = {}; k.self = k; k.v = 7;", "k.self.self.self.v", "7"},
    {"two_objects", "", "a = {}; b = {}; a.b = b; b.a = a; a = 0; b = 0;",
     "k = {}; j = {v: 8}; k.j = j; j.k = k; j = 0;", "k.j.k.j.v", "8"},
    {"new_of_itself", "", "o = {}; o.k = new o; o = 0;",
     "k = {v: 9}; k.n = new k;", "k.n.prototype.n.prototype.v", "9"},
    {"object_literal", "", "o = {k: 0, s: \"text\"}; o.k = o; o = 0;",
     "k = {c: 0, s: \"kept\"}; k.c = k;", "k.c.c.s", "kept"},
    {"array_element", "", "a = [1, 2]; a[1] = a; a = 0;",
     "k = [5, 0]; k[1] = k;", "k[1][1][0]", "5"},
    {"array_of_objects", "", "a = [{}, {}]; a[0].up = a; a[1].up = a; a = 0;",
     "k = [{}, {v: 3}]; k[0].up = k;", "k[0].up[1].v", "3"},
    // A function's members are its parameters: a member named like one
    // makes a cycle, any other assignment to it does nothing.
    {"function_parameter", "", "function f(x) { return x; } f.x = f; f = 0;",
     "function g(y) { return 4; } g.y = g;", "g.y.y.y(0)", "4"},
    {"function_without_such_parameter", "", "function f() { return 1; } f.x = f; f = 0;",
     "function g() { return 6; } g.x = g;", "g()", "6"},
    {"prototype_to_itself", "", "c = {}; c.prototype = c; c = 0;",
     "k = {v: 2}; k.prototype = k;", "k.prototype.prototype.v", "2"},
    {"prototype_and_instance", "C = {};", "o = new C; o.me = o; C.last = o; C = {};",
     "K = {v: 5}; i = new K; K.i = i;", "K.i.prototype.i.prototype.v", "5"},
    {"call_scope_locals", "function mk() { var a = {}; var b = {}; a.b = b; b.a = a; return 0; }", "mk();",
     "function keepOne() { var a = {v: 11}; a.self = a; return a; } k = keepOne();", "k.self.v", "11"},
    {"method_sets_this", "function me() { this.me = this; return 0; }", "o = {}; o.m = me; o.m(); o = 0;",
     "k = {v: 12}; k.m = me; k.m();", "k.me.me.v", "12"},
    {"ring_of_many",
     "function ring(n) { var first = {}; var last = first; for (i = 0; i < n; i++) "
     "{ var x = {}; last.next = x; last = x; } last.next = first; return first; }",
     "r = ring(2000); r = 0;", "k = ring(3); k.v = 13; k.next.next.next.next.v = 14;", "k.v", "14"},
    {"two_members_to_one", "", "a = {}; b = {}; a.x = b; a.y = b; b.a = a; b.b = b; a = 0; b = 0;",
     "k = {}; j = {v: 21}; k.x = j; k.y = j; j.k = k; j = 0;", "k.y.k.x.v", "21"},
    {"cycle_holding_live_value", "live = {v: 15};", "g = {}; g.self = g; g.keep = live; g = 0;",
     "k = {}; k.self = k; k.keep = live;", "k.self.keep.v + live.v", "30"},
    // Values that were leaves when an entry was bound to them, and gained
    // members since, or an entry bound again to what is no leaf.
    {"number_gains_member", "", "o = {}; o.n = 5; o.n.back = o; o = 0;",
     "k = {v: 16}; k.n = 5; k.n.back = k;", "k.n.back.n.back.v", "16"},
    {"text_gains_member", "", "o = {s: \"text\"}; o.s.up = o; o = 0;",
     "k = {s: \"kept\"}; k.s.up = k;", "k.s.up.s.up.s", "kept"},
    {"null_gains_member", "", "o = {n: null}; o.n.up = o; o = 0;",
     "k = {n: null, v: 17}; k.n.up = k;", "k.n.up.n.up.v", "17"},
    {"undefined_member_grows", "", "o = {}; o.u.up = o; o = 0;",
     "k = {v: 18}; k.u.up = k;", "k.u.up.u.up.v", "18"},
    {"member_rebound_from_number", "", "o = {n: 1}; o.n = {}; o.n.up = o; o = 0;",
     "k = {n: 1, v: 19}; k.n = {}; k.n.up = k;", "k.n.up.n.up.v", "19"},
    {"element_rebound_from_text", "", "a = [\"x\"]; a[0] = [a]; a = 0;",
     "k = [\"x\", 20]; k[0] = [k];", "k[0][0][0][0][1]", "20"},
};

class CycleCollectorTest : public testing::TestWithParam<CycleCase> {};

std::string rowName(const testing::TestParamInfo<CycleCase>& info)
{
    return info.param.name;
}

// Each round leaves garbage that only a collection frees: after one, the
// interpreter holds as many values as after a single round.
TEST_P(CycleCollectorTest, FreesUnreachableCycles)
{
    const CycleCase& c = GetParam();
    CScriptEngine engine;
    ASSERT_EQ(scripttest::run(engine, c.setup).error, "");
    ASSERT_EQ(scripttest::run(engine, c.round).error, "");
    engine.collectCycles();
    size_t afterOne = liveScriptValues();
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(scripttest::run(engine, c.round).error, "");
    bool grows = std::string(c.name) != "function_without_such_parameter";
    if (grows) {
        EXPECT_GT(liveScriptValues(), afterOne) << "the rounds left no garbage to collect";
    }
    engine.collectCycles();
    EXPECT_EQ(liveScriptValues(), afterOne);
}

// A collection with cycles reachable from the globals changes none of
// them, also when garbage around them goes.
TEST_P(CycleCollectorTest, KeepsReachableCyclesIntact)
{
    const CycleCase& c = GetParam();
    CScriptEngine engine;
    ASSERT_EQ(scripttest::run(engine, c.setup).error, "");
    ASSERT_EQ(scripttest::run(engine, c.keep).error, "");
    ASSERT_EQ(scripttest::run(engine, c.round).error, "");
    engine.collectCycles();
    scripttest::EvalResult walked = scripttest::eval(engine, c.walk);
    EXPECT_EQ(walked.error, "");
    EXPECT_EQ(walked.text, c.expected);
    // What a collection left must still count right: run again, collect
    // again, and walk again.
    ASSERT_EQ(scripttest::run(engine, c.round).error, "");
    engine.collectCycles();
    EXPECT_EQ(scripttest::eval(engine, c.walk).text, c.expected);
}

// The engine's destructor (and with it resetjs, which replaces the
// engine) frees every value the engine made, cycles reachable or not.
TEST_P(CycleCollectorTest, EngineLeavesNothingBehind)
{
    const CycleCase& c = GetParam();
    size_t before = liveScriptValues();
    {
        CScriptEngine engine;
        scripttest::run(engine, c.setup);
        scripttest::run(engine, c.keep);
        scripttest::run(engine, c.round);
        scripttest::run(engine, c.round);
    }
    EXPECT_EQ(liveScriptValues(), before);
}

INSTANTIATE_TEST_SUITE_P(Cycles, CycleCollectorTest, testing::ValuesIn(cycleCases), rowName);

// Values that only a native's raw pointer still holds, while a script runs,
// are not collected from under it; the next safe point frees them.
struct HeldByNative {
    CScriptEngine* engine;
    std::string seen;
    size_t liveInside = 0;
    size_t liveAfterCollect = 0;
};

void dropAndCollect(CScriptVar*, void* data)
{
    HeldByNative& held = *static_cast<HeldByNative*>(data);
    CScriptVar* raw = held.engine->getGlobalObject()->lookupChild("c")->target;
    held.engine->execute("c = 0;");  // raw now points into unreachable garbage
    held.liveInside = liveScriptValues();
    held.engine->collectCycles();
    held.liveAfterCollect = liveScriptValues();
    held.seen = raw->lookupChild("self")->target->lookupChild("text")->target->getString();
}

TEST(CycleCollectorSafePoints, NothingIsCollectedWhileAScriptRuns)
{
    CScriptEngine engine;
    HeldByNative held{&engine, "", 0, 0};
    engine.addNative("function dropAndCollect()", asNative<dropAndCollect>, &held);
    ASSERT_EQ(scripttest::run(engine, "c = {text: \"still here\"}; c.self = c; dropAndCollect();").error, "");
    EXPECT_EQ(held.seen, "still here");
    EXPECT_EQ(held.liveAfterCollect, held.liveInside);
    size_t beforeCollect = liveScriptValues();
    engine.collectCycles();
    EXPECT_EQ(liveScriptValues(), beforeCollect - 2);  // the object and its text
}

// Without an explicit call, the end of a run collects once enough
// candidates have gathered: a long stream of runs stays bounded.
TEST(CycleCollectorSafePoints, RunsCollectOnTheirOwnWhenDue)
{
    CScriptEngine engine;
    ASSERT_EQ(scripttest::run(engine, "function line() { a = {}; b = {}; a.b = b; b.a = a; return 0; }").error, "");
    size_t start = liveScriptValues();
    size_t highest = start;
    for (int i = 0; i < 20000; i++) {
        engine.execute("line();");
        highest = std::max(highest, liveScriptValues());
    }
    EXPECT_LT(highest - start, 20000u) << "cycles of 20000 runs stayed";
}

// The same script with a collection after every statement ends the same,
// and leaves the same globals, as without.
TEST(CycleCollectorSafePoints, CollectingAfterEveryStatementChangesNothing)
{
    const char* script =
        "function node(v) { var n = {}; n.v = v; n.self = n; return n; }"
        "function pair() { var a = node(1); var b = node(2); a.b = b; b.a = a; return a; }"
        "keep = pair(); for (i = 0; i < 50; i++) { t = pair(); t.b.a.v = i; }"
        "s = \"\"; for (i = 0; i < 5; i++) { o = {}; o.o = o; s += keep.b.a.b.v; }"
        "r = JSON.stringify(keep.b, 0);";
    std::string results[2];
    for (int forced = 0; forced < 2; forced++) {
        CScriptEngine engine;
        installBuiltins(&engine);
        engine.collectEveryStatement = forced == 1;
        EXPECT_EQ(scripttest::run(engine, script).error, "");
        results[forced] = scripttest::global(engine, "s") + "|" + scripttest::global(engine, "r");
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[0].substr(0, 5), "22222");
}

// A collection skips what a child list's entries know to be numbers and
// texts, unless one of those has gained members since: then every such
// entry is read again, until that value is gone.
TEST(CycleCollectorLeaves, ALeafThatGainedMembersIsReadUntilItIsGone)
{
    CScriptEngine engine;
    size_t before = liveGrownLeaves();
    ASSERT_EQ(scripttest::run(engine, "k = {n: 5, s: \"text\"}; k.n.back = k; k.s.v = 1;").error, "");
    EXPECT_EQ(liveGrownLeaves(), before + 2);
    ASSERT_EQ(scripttest::run(engine, "k.s = \"other\";").error, "");
    EXPECT_EQ(liveGrownLeaves(), before + 1);
    ASSERT_EQ(scripttest::run(engine, "k = 0;").error, "");
    engine.collectCycles();
    EXPECT_EQ(liveGrownLeaves(), before);
}

// What a collection knows of a list without reading its targets agrees
// with the list: the entries that may take part are counted, and an entry
// that says its target is a leaf is right while no leaf has grown.
void checkLists(CScriptVar* value, std::set<CScriptVar*>& seen, std::string& faults)
{
    if (!seen.insert(value).second)
        return;
    int partaking = 0;
    for (CScriptVarRef* r = value->firstRef; r; r = r->nextRef) {
        partaking += r->mayTakePart ? 1 : 0;
        if (r->owner != value)
            faults += r->entryName + ": owner; ";
        if (!r->mayTakePart && r->target->firstRef && liveGrownLeaves() == 0)
            faults += r->entryName + ": a leaf with children; ";
        checkLists(r->target, seen, faults);
    }
    if (value->partakingEntries != partaking)
        faults += "a list counts " + std::to_string(value->partakingEntries) + " of " + std::to_string(partaking) + "; ";
}

TEST(CycleCollectorLeaves, ListsKnowWhichEntriesMayTakePart)
{
    CScriptEngine engine;
    installBuiltins(&engine);
    installConsoleExtras(&engine);
    ASSERT_EQ(scripttest::run(engine,
                              "o = {n: 1, s: \"t\", o: {}, u: undefined}; o.n = {}; o.s = 2; o.o = \"x\"; o.o = [];"
                              "a = [1, {}, \"s\"]; a[0] = a; a[1] = 5; a.push({}); a.push(3); w = \"a,b\"; p = w.split(\",\");"
                              "function f(x, y) { var l = {k: x}; l.k = y; l.m = l; return l; } r = f(1, {}); q = f({}, 2);"
                              "c = {}; c.prototype = o; i = new c; i.z = i; t = JSON.stringify(o, 0);")
                  .error,
              "");
    std::set<CScriptVar*> seen;
    std::string faults;
    checkLists(engine.getGlobalObject(), seen, faults);
    EXPECT_EQ(faults, "");
    EXPECT_GT(seen.size(), 20u);
}

} // namespace

} // namespace veltscript
