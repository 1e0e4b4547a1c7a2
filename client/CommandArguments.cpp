/*
 * Splits a typed line into a command word and the rest, and counts the words of the rest on
 * demand; only ' ' separates, so a tab stays inside a word.
 */
#include "client/CommandArguments.h"

namespace {

size_t skipSpaces(const std::string& text, size_t from)
{
    while (from < text.size() && text[from] == ' ')
        ++from;
    return from;
}

} // namespace

void splitFirstWord(const std::string& text, std::string& first, std::string& remainder)
{
    size_t space = text.find(' ');
    first = text.substr(0, space);
    remainder = space == std::string::npos ? std::string() : text.substr(skipSpaces(text, space));
}

CommandArguments splitCommandArguments(const std::string& line)
{
    CommandArguments parsed;
    splitFirstWord(line, parsed.word, parsed.rest);
    return parsed;
}

size_t CommandArguments::wordCount() const
{
    size_t count = 0;
    for (size_t at = skipSpaces(rest, 0); at < rest.size(); at = skipSpaces(rest, at)) {
        ++count;
        // With rest "bob  hi ", at goes 0, 3, 5, 7, 8 and count ends at 2.
        size_t space = rest.find(' ', at);
        at = space == std::string::npos ? rest.size() : space;
    }
    return count;
}
