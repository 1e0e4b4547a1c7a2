// Finds the syntax errors of a whole text without running it, the bodies
// of its function literals included, which a run parses only when called.
// Private to the library.
#ifndef VELT_SCRIPT_SYNTAXCHECK_H
#define VELT_SCRIPT_SYNTAXCHECK_H

#include <string>
#include <vector>

#include "velt/VeltScript.h"

namespace veltscript {

std::vector<CScriptSyntaxError> findSyntaxErrors(const std::string& code);

} // namespace veltscript

#endif
