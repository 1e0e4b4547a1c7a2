// Date: the time in milliseconds, its calendar fields in local time, its ISO text.
// Private to the library.
#ifndef VELT_SCRIPT_DATELIBRARY_H
#define VELT_SCRIPT_DATELIBRARY_H

#include "script/ScriptInternals.h"

namespace veltscript {

// Registers them, each left out of enumeration (trace, dumps, JSON).
void installDateLibrary(CScriptEngine* engine);

// What new Date(time) does to the new object: it keeps the time given (a
// number of milliseconds), or the current time when time is undefined.
void setDateTime(CScriptVar* date, CScriptVar* time);

} // namespace veltscript

#endif
