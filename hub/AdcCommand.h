#pragma once
// One ADC protocol line, read and written: a type letter, a three-letter
// name, the SIDs the type carries, then space-separated parameters in
// which a space, a line break and a backslash are written "\s", "\n" and
// "\\".

#include <string>
#include <vector>

struct AdcCommand {
    char type = 0;    // 'B', 'C', 'D', 'E', 'F', 'H', 'I' or 'U'
    std::string name; // "INF", "MSG", ...
    std::string from; // the sender's SID for B, D, E and F
    std::string to;   // the recipient's SID for D and E
    // Every parameter after those, unescaped. F's feature word comes first.
    std::vector<std::string> parameters;

    // The parameter at index when there is one, else empty.
    std::string positional(size_t index) const;
    // The value of the first parameter from index on whose first two
    // letters are code ("NI", "PM"...); false when there is none.
    bool named(const char* code, std::string& value, size_t from = 0) const;
};

// Reads one line (without its '\n'). False, with a reason, for a line
// that is not a command: a bad header, a missing SID, a broken escape.
bool parseAdcCommand(const std::string& line, AdcCommand& command, std::string& error);

// Parameter text, escaped and unescaped; unescaping fails on a backslash
// before anything but 's', 'n' or '\\', and on a trailing one.
std::string adcEscape(const std::string& text);
bool adcUnescape(const std::string& text, std::string& out);

// Whether the text is a SID: four base32 characters.
bool isAdcSid(const std::string& text);
