// The bot runtime's hook dispatch on arbitrary scripts and hub text: the
// input up to its first zero byte is a script run first, the rest the nick
// and (after the next zero byte) the text an event brings. Every kind of
// dispatch the hosts make then runs twice, once as the loop's script text
// on one interpreter and once called directly on another set up alike: the
// two must end alike (errors, printed text, globals). A run that reaches a
// bound of the script's own work is not compared from there on.
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bot/HookLoop.h"
#include "velt/VeltScript.h"

namespace {

using bot::HookLoop;
using bot::LoopSpelling;

// A script's own endless loop or runaway text ends in a few milliseconds.
CScriptLimits fuzzLimits()
{
    CScriptLimits limits;
    limits.statements = 20000;
    limits.memoryBytes = size_t(32) << 20;
    return limits;
}

void fixedZero(CScriptVar* scope, void*) { scope->getReturnVar()->setInt(0); }

class Bot {
public:
    Bot()
    {
        // Registered first, the fixed ones stay: both bots draw the same.
        engine.addNative("function Math.rand()", fixedZero, nullptr);
        engine.addNative("function Math.randInt(min, max)", fixedZero, nullptr);
        installBuiltins(&engine);
        installConsoleExtras(&engine);
        engine.setLimits(fuzzLimits());
        engine.setOutputSink([this](const char* bytes, size_t length) { printed.append(bytes, length); });
    }

    void guarded(const std::function<void()>& work)
    {
        try {
            work();
        } catch (CScriptException* error) {
            errors += error->errorText + "\n";
            delete error;
        }
    }

    bool boundHit() const
    {
        return errors.find("Too much work") != std::string::npos || errors.find("Out of memory") != std::string::npos;
    }

    CScriptEngine engine;
    std::string errors;
    std::string printed;
};

void fail(const char* what, const std::string& asText, const std::string& direct)
{
    std::fprintf(stderr, "%s differ:\n  as text: %s\n  direct:  %s\n", what, asText.c_str(), direct.c_str());
    std::abort();
}

// False once either bot reached a bound: from there the two are not comparable.
bool compare(Bot& asText, Bot& direct)
{
    if (asText.boundHit() || direct.boundHit())
        return false;
    if (asText.errors != direct.errors)
        fail("errors", asText.errors, direct.errors);
    if (asText.printed != direct.printed)
        fail("printed texts", asText.printed, direct.printed);
    const std::string left = asText.engine.getGlobalObject()->toJson();
    const std::string right = direct.engine.getGlobalObject()->toJson();
    if (left != right)
        fail("globals", left, right);
    return true;
}

// The dispatches the console, chatlink and velt-host make.
std::vector<HookLoop> dispatches(const std::string& nick, const std::string& text)
{
    std::vector<HookLoop> loops;
    loops.emplace_back(LoopSpelling::Console, "_onPublic", std::vector<std::string> { nick, text });
    loops.emplace_back(LoopSpelling::ChatLink, "_onPrivate", std::vector<std::string> { nick, text });
    loops.emplace_back(LoopSpelling::Console, "_onTick", std::vector<std::string>());
    loops.emplace_back(LoopSpelling::Console, "_onJoin", std::vector<std::string> { nick });
    loops.back().setPrologue("_joinAtLogin = 1; ");
    loops.back().setOnlyWhenNotEmpty(true);
    loops.emplace_back(LoopSpelling::ChatLink, "_onQuit", std::vector<std::string> { nick });
    loops.back().setOnlyWhenNotEmpty(true);
    return loops;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t scriptEnd = input.find('\0');
    const std::string script = input.substr(0, scriptEnd);
    std::string nick = "bob", text = "hi";
    if (scriptEnd != std::string::npos) {
        const size_t nickEnd = input.find('\0', scriptEnd + 1);
        nick = input.substr(scriptEnd + 1, nickEnd == std::string::npos ? std::string::npos : nickEnd - scriptEnd - 1);
        text = nickEnd == std::string::npos ? std::string() : input.substr(nickEnd + 1);
    }
    Bot asText, direct;
    asText.guarded([&] { asText.engine.execute(script); });
    direct.guarded([&] { direct.engine.execute(script); });
    if (!compare(asText, direct))
        return 0;
    // Twice each: what one dispatch left behind is the next one's start.
    for (int event = 0; event < 2; event++) {
        for (const HookLoop& loop : dispatches(nick, text)) {
            asText.guarded([&] { asText.engine.execute(loop.text()); });
            direct.guarded([&] { loop.run(direct.engine); });
            if (!compare(asText, direct))
                return 0;
        }
    }
    return 0;
}
