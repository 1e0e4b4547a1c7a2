/*
 * Formats, splits and replaces in byte strings. formatString only packs its arguments into a
 * va_list for formatStringList, which retries with a larger buffer until the output fits.
 * Splitting and replacing scan from left to right and go on behind each match, so matches never
 * overlap.
 */
#include "common/StringUtil.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

std::string formatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = formatStringList(format, args);
    va_end(args);
    return out;
}

std::string formatStringList(const char* format, va_list args)
{
    if (!format)
        return std::string();
    std::string out(256, '\0');
    for (;;) {
        // vsnprintf uses up the list it is given, so each attempt gets a copy and args stays fresh
        // for the next.
        va_list attempt;
        va_copy(attempt, args);
        int written = std::vsnprintf(&out[0], out.size(), format, attempt);
        va_end(attempt);
        if (written < 0)
            return std::string();
        // written leaves out the terminating zero, which needs room too: 255 characters fit the
        // first 256 bytes, 256 take a second pass.
        if (static_cast<size_t>(written) < out.size()) {
            out.resize(static_cast<size_t>(written));
            return out;
        }
        // Did not fit: double the buffer and format again.
        out.resize(out.size() * 2);
    }
}

std::vector<std::string> splitString(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces;
    // An empty delimiter would match at start forever without moving on, so the text comes back as
    // one piece.
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        size_t found = text.find(delimiter, start);
        if (found == std::string::npos)
            break;
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    // The rest behind the last match, even when empty: "a,b," cut at "," gives "a", "b" and "".
    pieces.push_back(text.substr(start));
    return pieces;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    size_t found = text.find(from);
    if (found == std::string::npos)
        return;
    // Built into a new string, so a hostile line of a million entities
    // costs one pass instead of a million moves of its tail.
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // Replacing "aa" by "b" in "aaa" gives "ba": the search resumes at index 2.
    for (; found != std::string::npos; found = text.find(from, start)) {
        out.append(text, start, found - start);
        out += to;
        start = found + from.size();
    }
    out.append(text, start, std::string::npos);
    text.swap(out);
}

std::string withoutZeroBytes(const std::string& text)
{
    std::string out = text;
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    return out;
}
