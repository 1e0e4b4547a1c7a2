#!/usr/bin/env python3
"""Checks that the shared interpreter library exports its public interface
and nothing of the engine, the values or the tokenizer inside."""
import subprocess
import sys

library = sys.argv[1]
symbols = subprocess.run(["nm", "-D", "--defined-only", "-C", library],
                         check=True, capture_output=True, text=True).stdout
required = ["CScriptEngine::execute(", "CScriptEngine::evaluate(", "CScriptEngine::addNative(",
            "CScriptEngine::CScriptEngine()", "CScriptEngine::~CScriptEngine()",
            "CScriptEngine::getGlobal(", "CScriptEngine::setGlobal(", "CScriptEngine::call(",
            "CScriptEngine::setLimits(", "CScriptEngine::setOutputSink(",
            "CScriptVar::getParameter(", "CScriptVar::getReturnVar()", "CScriptVar::getString",
            "CScriptVar::getInt()", "CScriptVar::setInt(", "CScriptVar::setString(", "CScriptVar::findChild(",
            "CScriptValue::CScriptValue(", "CScriptValue::~CScriptValue()",
            "getJSString(", "typeinfo for CScriptException",
            "installBuiltins(", "installConsoleExtras(", "installClock("]
# Everything inside the library lives in one namespace, and none of it leaves.
forbidden = ["veltscript::", "CScriptTokenizer", "CScriptVarRef", "CScriptEngine::parse", "CScriptEngine::lookupIn",
             "CScriptEngine::runFunction"]
failures = [f"missing export: {name}" for name in required if name not in symbols]
failures += [f"unwanted export: {line.strip()}" for line in symbols.splitlines()
             if any(name in line for name in forbidden)]
for failure in failures:
    print(failure)
if not failures:
    print("exports: interface only")
sys.exit(1 if failures else 0)
