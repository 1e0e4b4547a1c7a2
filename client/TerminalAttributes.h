#pragma once
// How a console line looks in a terminal: the terminal's own bold and dim
// (never colours of our own), and none at all where the user asked for
// none. Plain mode never sees any of it: the screen writes these bytes
// only to a terminal.

#include <string>

enum class LineLook {
    Normal,
    Status,  // the hub's "* ..." lines: dimmer
    Mention, // a line that names the user, a private message: bold
};

// False with NO_COLOR set to any non-empty value (the common convention)
// or TERM "dumb"; either may be null for unset.
bool terminalAttributesAllowed(const char* noColor, const char* term);

// The bytes that start the look, "" for Normal; LookEnd returns to the
// terminal's normal text.
const char* lookStart(LineLook look);
extern const char* const LookEnd;
// For the time stamp before a line.
extern const char* const StampStart;
extern const char* const Bell;
