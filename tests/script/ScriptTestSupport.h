// Runs script text in an interpreter with standard output captured, for
// table-driven interpreter tests.
#ifndef VELT_TESTS_SCRIPT_SCRIPTTESTSUPPORT_H
#define VELT_TESTS_SCRIPT_SCRIPTTESTSUPPORT_H

#include <string>

#include "script/ScriptInternals.h"

namespace veltscript {

namespace scripttest {

struct RunResult {
    std::string error;   // errorText of the exception that ended the run, or empty
    std::string output;  // what the run printed on standard output
};

struct EvalResult {
    std::string text;    // getString() of the result
    std::string kinds;   // kindNames() of the result
    std::string error;
    std::string output;
};

// An engine with the built-ins and the extras every host gives.
struct LibraryEngine {
    LibraryEngine();
    CScriptEngine engine;
};

RunResult run(CScriptEngine& engine, const std::string& code);
EvalResult eval(CScriptEngine& engine, const std::string& code);

// getString() of a global variable, or "<none>" when there is no such global.
std::string global(CScriptEngine& engine, const std::string& name);

} // namespace scripttest

} // namespace veltscript

#endif
