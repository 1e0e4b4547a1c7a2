// The interpreter on its own, for profiling and for the cost of a call:
//
//   tree_speed run FILE [ROUNDS]   runs the script FILE ROUNDS times (default 1)
//   tree_speed return N [CALLS]    calls a function whose body returns at once,
//                                  N statements after its return, CALLS times
//
// Both print the microseconds taken per round or per call. report(x) and
// sayConsole(x) write to standard output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "script/ScriptInternals.h"

namespace veltscript {
namespace {

void say(CScriptVar* scope, void*)
{
    std::string line = scope->getParameter("text")->getString() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

double microseconds(std::chrono::steady_clock::time_point start)
{
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

int runScript(const char* path, int rounds)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    CScriptEngine engine;
    installBuiltins(&engine);
    installConsoleExtras(&engine);
    engine.addNative("function sayConsole(text)", asNative<say>, nullptr);
    engine.execute("function report(x) { sayConsole(\"checksum \" + x); }\n"
                 "function inherit(p) { var o = {}; o.prototype = p; return o; }\n");
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++)
        engine.execute(text.str());
    std::printf("%.1f us per round\n", microseconds(start) / rounds);
    return 0;
}

int callReturningAtOnce(int after, int calls)
{
    std::string body = "function f(a) { return a;";
    for (int i = 0; i < after; i++)
        body += " x = x + " + std::to_string(i) + ";";
    body += " }\nvar x = 0;\n";
    CScriptEngine engine;
    engine.execute(body);
    engine.execute("f(0);");  // what a first call does once is not timed
    std::string loop = "for (var i = 0; i < " + std::to_string(calls) + "; i++) f(i);";
    engine.loopRoundLimit = calls + 1;
    auto start = std::chrono::steady_clock::now();
    engine.execute(loop);
    std::printf("%.3f us per call, %d statements after the return\n", microseconds(start) / calls, after);
    return 0;
}

} // namespace
} // namespace veltscript

int main(int argc, char** argv)
{
    std::string mode = argc > 2 ? argv[1] : "";
    try {
        if (mode == "run")
            return veltscript::runScript(argv[2], argc > 3 ? std::atoi(argv[3]) : 1);
        if (mode == "return")
            return veltscript::callReturningAtOnce(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 10000);
    } catch (CScriptException* e) {
        std::fprintf(stderr, "%s\n", e->errorText.c_str());
        delete e;
        return 1;
    }
    std::fprintf(stderr, "usage: tree_speed run FILE [ROUNDS] | tree_speed return N [CALLS]\n");
    return 2;
}
