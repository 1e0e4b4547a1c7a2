// The methods of arrays beyond join and push, and Array.isArray.
// Private to the library.
#ifndef VELT_SCRIPT_ARRAYLIBRARY_H
#define VELT_SCRIPT_ARRAYLIBRARY_H

#include "script/ScriptInternals.h"

namespace veltscript {

// Registers them, each left out of enumeration (trace, dumps, JSON).
void installArrayLibrary(CScriptEngine* engine);

// What a.length = length does: the elements from length on are dropped; a
// longer length gets an undefined element at length - 1. A length that is
// not a whole number from 0 to 2^32 - 1 is a script error.
void setArrayLength(CScriptEngine* engine, CScriptVar* array, CScriptVar* length);

} // namespace veltscript

#endif
