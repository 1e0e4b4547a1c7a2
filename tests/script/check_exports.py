#!/usr/bin/env python3
"""Checks that the shared interpreter library exports its interface and
nothing of the parser or the tokenizer."""
import subprocess
import sys

library = sys.argv[1]
symbols = subprocess.run(["nm", "-D", "--defined-only", "-C", library],
                         check=True, capture_output=True, text=True).stdout
required = ["CScriptEngine::execute(", "CScriptEngine::evalExpressions(", "CScriptEngine::addNative(",
            "CScriptEngine::CScriptEngine()", "CScriptEngine::~CScriptEngine()",
            "CScriptVar::getParameter(", "CScriptVar::getReturnVar()", "CScriptVar::getString",
            "CScriptVar::getInt()", "CScriptVar::setInt(", "CScriptVar::setString(",
            "getJSString(", "typeinfo for CScriptException"]
forbidden = ["CScriptTokenizer", "CScriptEngine::parse", "CScriptEngine::lookupIn", "CScriptEngine::runFunction"]
failures = [f"missing export: {name}" for name in required if name not in symbols]
failures += [f"unwanted export: {line.strip()}" for line in symbols.splitlines()
             if any(name in line for name in forbidden)]
for failure in failures:
    print(failure)
if not failures:
    print("exports: interface only")
sys.exit(1 if failures else 0)
