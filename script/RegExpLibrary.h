// RegExp: the objects regular expression literals and new RegExp make,
// their test and exec, and what strings do with them: match, search,
// replace and split. Patterns are PCRE2's, read as ES5 reads them
// (RegExpCode.h); positions count bytes, as strings are bytes. Private to
// the library.
#ifndef VELT_SCRIPT_REGEXPLIBRARY_H
#define VELT_SCRIPT_REGEXPLIBRARY_H

#include "script/ScriptInternals.h"

namespace veltscript {

struct Node;

// Registers RegExp and its methods, and String's match and search, each
// left out of enumeration (trace, dumps, JSON).
void installRegExpLibrary(CScriptEngine* engine);

// A temporary holding the new object a literal gives each time it is
// evaluated; the pattern is compiled the first time. A pattern that does
// not compile is a script error naming it.
CScriptVarRef* evaluateRegExpLiteral(CScriptEngine& engine, const Node& literal);

// Whether the value is a RegExp object.
bool isRegExp(CScriptVar* value);

// String's replace and split with a RegExp where they take a text: the
// result goes to the return value of the native's scope.
void replaceByRegExp(CScriptEngine* engine, CScriptVar* scope, CScriptVar* regExp, CScriptVar* replacement);
void splitByRegExp(CScriptEngine* engine, CScriptVar* scope, CScriptVar* regExp, CScriptVar* limit);

} // namespace veltscript

#endif
