// The methods of strings beyond indexOf, substring, charAt and split.
// Private to the library.
#ifndef VELT_SCRIPT_STRINGLIBRARY_H
#define VELT_SCRIPT_STRINGLIBRARY_H

#include "script/ScriptInternals.h"

namespace veltscript {

// Registers them, each left out of enumeration (trace, dumps, JSON).
void installStringLibrary(CScriptEngine* engine);

} // namespace veltscript

#endif
