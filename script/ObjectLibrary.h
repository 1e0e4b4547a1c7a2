// Object.keys and hasOwnProperty.
// Private to the library.
#ifndef VELT_SCRIPT_OBJECTLIBRARY_H
#define VELT_SCRIPT_OBJECTLIBRARY_H

#include "script/ScriptInternals.h"

namespace veltscript {

// Registers them, each left out of enumeration (trace, dumps, JSON).
void installObjectLibrary(CScriptEngine* engine);

} // namespace veltscript

#endif
