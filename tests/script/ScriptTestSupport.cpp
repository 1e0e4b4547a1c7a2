#include "tests/script/ScriptTestSupport.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace scripttest {

RunResult run(CScriptEngine& engine, const std::string& code)
{
    RunResult result;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    try {
        engine.execute(code);
    } catch (CScriptException* e) {
        result.error = e->errorText;
        delete e;
    }
    std::fflush(stdout);
    result.output = testing::internal::GetCapturedStdout();
    return result;
}

EvalResult eval(CScriptEngine& engine, const std::string& code)
{
    EvalResult result;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    try {
        CScriptVarRef value = engine.evalExpressions(code);
        result.text = value.target->getString();
        result.kinds = value.target->kindNames();
    } catch (CScriptException* e) {
        result.error = e->errorText;
        delete e;
    }
    std::fflush(stdout);
    result.output = testing::internal::GetCapturedStdout();
    return result;
}

std::string global(CScriptEngine& engine, const std::string& name)
{
    CScriptVarRef* entry = engine.globalObject->lookupChild(name);
    return entry ? entry->target->getString() : "<none>";
}

} // namespace scripttest
