#pragma once
// The console program's three script functions beside the interpreter's
// built-ins: Array.join, Array.push and String.split.

class CScriptEngine;

// Registers them on the interpreter, after installBuiltins and before the
// console's own natives.
void installConsoleExtras(CScriptEngine* engine);
