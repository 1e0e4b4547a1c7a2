#pragma once
// Byte-string helpers shared by the client, the hub library and the HTTP
// client. Text is 8-bit everywhere: no character-set conversion.

#include <cstdarg>
#include <string>
#include <vector>

// printf-style formatting into a growable string; the output length is
// unbounded. A null format gives the empty string.
std::string formatString(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::string formatStringList(const char* format, va_list args);

// Cuts at every occurrence of delimiter: k occurrences give k + 1 pieces,
// empty ones included. The delimiter must not be empty.
std::vector<std::string> splitString(const std::string& text, const std::string& delimiter);

// Replaces every occurrence of from by to; inserted text is never rescanned.
void replaceAll(std::string& text, const std::string& from, const std::string& to);

// The text without its zero bytes: script text ends at the first one, so
// hostile text written into generated script as a literal loses them first.
std::string withoutZeroBytes(const std::string& text);
