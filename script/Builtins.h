// The interpreter's own native functions: eval, trace, Object.dump and
// Object.clone, the random generator, the string and integer helpers and
// JSON.stringify. installBuiltins, declared in the public header, registers
// them on one interpreter; nothing else of this file is visible outside it.
#ifndef VELT_SCRIPT_BUILTINS_H
#define VELT_SCRIPT_BUILTINS_H

#include "script/ScriptInternals.h"

#endif
