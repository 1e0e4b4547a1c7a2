/*
 * Runs script text on an engine the caller owns and hands back what was printed and the error that
 * ended the run, if one did. Both run() and eval() go through captured(), which turns a thrown
 * script error into text, so a failing script still gives a result. Globals stay in the engine
 * between calls, so global() can read afterwards what a run has set.
 */
#include "tests/script/ScriptTestSupport.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace veltscript {

namespace scripttest {

namespace {

// Runs action with standard output captured; a script error it raises is
// kept as text.
template <typename Action>
void captured(std::string& output, std::string& error, Action action)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    try {
        action();
    } catch (CScriptException* e) {
        error = e->errorText;
        delete e;
    }
    std::fflush(stdout);
    output = testing::internal::GetCapturedStdout();
}

} // namespace

LibraryEngine::LibraryEngine()
{
    installBuiltins(&engine);
    installConsoleExtras(&engine);
}

RunResult run(CScriptEngine& engine, const std::string& code)
{
    RunResult result;
    captured(result.output, result.error, [&] { engine.execute(code); });
    return result;
}

EvalResult eval(CScriptEngine& engine, const std::string& code)
{
    EvalResult result;
    // If the evaluation throws, text and kinds stay empty, while output keeps what was printed
    // before the error.
    captured(result.output, result.error, [&] {
        CScriptVarRef value = engine.evalExpressions(code);
        result.text = value.target->getString();
        result.kinds = value.target->kindNames();
    });
    return result;
}

std::string global(CScriptEngine& engine, const std::string& name)
{
    CScriptVarRef* entry = engine.globalObject->lookupChild(name);
    return entry ? entry->target->getString() : "<none>";
}

} // namespace scripttest

} // namespace veltscript
