/*
 * Turns each error that the engine's checkSyntax returns for the text into one printable line,
 * keeping their order; no errors give an empty vector.
 */
#include "bot/SyntaxWarnings.h"

namespace bot {

std::vector<std::string> syntaxWarnings(CScriptEngine& engine, const std::string& fileName, const std::string& text)
{
    std::vector<std::string> lines;
    for (const CScriptSyntaxError& error : engine.checkSyntax(text)) {
        lines.push_back("Syntax error in " + fileName + " at (line: " + std::to_string(error.line) +
                        ", col: " + std::to_string(error.column) + "): " + error.message);
    }
    return lines;
}

} // namespace bot
