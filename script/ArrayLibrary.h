// The methods of arrays beyond join and push, and Array.isArray.
// Private to the library.
#ifndef VELT_SCRIPT_ARRAYLIBRARY_H
#define VELT_SCRIPT_ARRAYLIBRARY_H

#include "script/ScriptInternals.h"

namespace veltscript {

// Registers them, each left out of enumeration (trace, dumps, JSON).
void installArrayLibrary(CScriptEngine* engine);

} // namespace veltscript

#endif
