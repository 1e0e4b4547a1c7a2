/*
 * Supplies the escape sequences for console lines and decides from two settings whether they may
 * be used.
 */
#include "client/TerminalAttributes.h"

#include <cstring>

// Resets every attribute, so it ends dim and bold alike.
const char* const LookEnd = "\033[0m";
const char* const StampStart = "\033[2m";
const char* const Bell = "\a";

bool terminalAttributesAllowed(const char* noColor, const char* term)
{
    if (noColor && *noColor)
        return false;
    return !(term && std::strcmp(term, "dumb") == 0);
}

const char* lookStart(LineLook look)
{
    switch (look) {
    case LineLook::Status:
        return "\033[2m";
    case LineLook::Mention:
        return "\033[1m";
    default:
        return "";
    }
}
