// The cycle collector's two figures, for bench/README.md:
//
//   cycle_collector lines [COUNT]   a bot that links two objects both ways
//                                   for every chat line: live values and
//                                   resident memory every tenth of the way
//   cycle_collector pause [VALUES] [records|chains]
//                                   a collection whose candidates reach
//                                   VALUES live values: its pause, median
//                                   and worst of 21. The values are a bot's
//                                   records (an object of three members per
//                                   nick) or a dozen long linked chains.
//
// Lines are dispatched the way the console program dispatches them, one run
// of the hook loop per line, so the collections come from the runs' own
// safe points.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "script/CycleCollector.h"
#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The machine may be shared: the time this thread ran tells the pause
// apart from the time it waited for a core.
double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void say(CScriptVar*, void*) {}

const char* const Bot =
    "function onLine(nick, message) {"
    "  var a = {}; var b = {}; a.b = b; b.a = a; a.from = nick; b.text = message;"
    "  if (message == \"!count\") sayPublic(\"seen\");"
    "}"
    "_onPublic = [onLine];";

int lines(long count)
{
    CScriptEngine engine;
    installBuiltins(&engine);
    engine.addNative("function sayPublic(text)", asNative<say>, nullptr);
    engine.execute(Bot);
    std::printf("%10s %12s %12s\n", "lines", "live values", "RSS KiB");
    size_t mostLive = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 1; i <= count; i++) {
        engine.execute("for(_jsti = 0; _jsti < _onPublic.length; _jsti++) _onPublic[_jsti](\"bob\", \"line " +
                       std::to_string(i) + "\");");
        mostLive = std::max(mostLive, liveScriptValues());
        if (i % (count / 10) == 0)
            std::printf("%10ld %12zu %12ld\n", i, liveScriptValues(), residentKiB());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("most live values %zu; %.2f us per line\n", mostLive, seconds * 1e6 / count);
    return 0;
}

// Every value is reached from db, which passing it to a function makes a
// candidate again before each collection.
void buildRecords(CScriptEngine& engine, long values)
{
    engine.execute("function record(nick, n) { var r = {}; r.count = n; r.nick = nick; r.last = \"hello\"; "
                   "db[nick] = r; return 0; } db = {};");
    for (long made = 0; made < values / 4; made += 4000) {
        engine.execute("for (i = 0; i < 4000; i++) record(\"user\" + (i + " + std::to_string(made) + "), i);");
    }
}

// Chains of nodes {next, v}: two live values per node; a traversal of a
// chain cannot ask for the next node before it has the current one.
void buildChains(CScriptEngine& engine, long values)
{
    engine.execute("function chain(n, head) { for (i = 0; i < n; i++) { var x = {}; x.next = head; x.v = i; head = x; }"
                   " return head; } db = [];");
    long nodes = values / 2;
    for (long built = 0; built < nodes; built += 4000)
        engine.execute("db[db.length] = chain(" + std::to_string(std::min(4000L, nodes - built)) + ", 0);");
}

int pause(long values, const std::string& layout)
{
    CScriptEngine engine;
    engine.setMemoryLimit(0);  // a million values pass the default limit
    engine.execute("function touch(o) { return 0; }");
    if (layout == "chains")
        buildChains(engine, values);
    else
        buildRecords(engine, values);
    engine.collectCycles();
    std::vector<double> pauses;
    std::vector<double> running;
    for (int round = 0; round < 21; round++) {
        engine.execute("touch(db); for (i = 0; i < 100; i++) { g = {}; g.self = g; }");
        const double ran = threadSeconds();
        const auto start = std::chrono::steady_clock::now();
        engine.collectCycles();
        pauses.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        running.push_back(threadSeconds() - ran);
    }
    std::printf("%s, live values %zu: collection pause median %.3f ms, worst %.3f ms; on the CPU median %.3f ms, "
                "worst %.3f ms\n",
                layout.c_str(), liveScriptValues(), median(pauses) * 1e3, *std::max_element(pauses.begin(), pauses.end()) * 1e3,
                median(running) * 1e3, *std::max_element(running.begin(), running.end()) * 1e3);
    return 0;
}

} // namespace

} // namespace veltscript

using namespace veltscript;

int main(int argc, char** argv)
{
    std::string what = argc > 1 ? argv[1] : "";
    long count = argc > 2 ? std::atol(argv[2]) : 0;
    if (what == "lines")
        return lines(count > 0 ? count : 1000000);
    if (what == "pause")
        return pause(count > 0 ? count : 100000, argc > 3 ? argv[3] : "records");
    std::fprintf(stderr, "usage: cycle_collector lines [COUNT] | pause [VALUES] [records|chains]\n");
    return 2;
}

