// The warning lines a host prints for the syntax errors of a script file it
// loads, before it runs the file as always.
#ifndef VELT_BOT_SYNTAXWARNINGS_H
#define VELT_BOT_SYNTAXWARNINGS_H

#include <string>
#include <vector>

#include "velt/VeltScript.h"

namespace bot {

// "Syntax error in FILE at (line: L, col: C): MESSAGE", one per error.
std::vector<std::string> syntaxWarnings(CScriptEngine& engine, const std::string& fileName, const std::string& text);

} // namespace bot

#endif
