// Math, and the conversions between numbers and texts (parseInt, Number, toFixed...).
// Private to the library.
#ifndef VELT_SCRIPT_NUMBERLIBRARY_H
#define VELT_SCRIPT_NUMBERLIBRARY_H

#include "script/ScriptInternals.h"

namespace veltscript {

// Registers them, each left out of enumeration (trace, dumps, JSON).
void installNumberLibrary(CScriptEngine* engine);

} // namespace veltscript

#endif
