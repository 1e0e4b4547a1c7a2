#pragma once
// Columns of text on a terminal that reads UTF-8. A character is a complete,
// well-formed UTF-8 sequence, or else a single byte (so Latin-1 or broken
// text still counts one column per byte); wide East Asian characters take
// two columns, every other character one.

#include <cstddef>
#include <string>
#include <vector>

// Bytes of the character that starts at text[at] (at < text.size()).
size_t characterLength(const std::string& text, size_t at);
// Bytes of the last character: all of a complete multi-byte sequence at the
// end, otherwise 1; 0 for the empty text.
size_t lastCharacterLength(const std::string& text);
size_t characterCount(const std::string& text);
size_t textColumns(const std::string& text);
// The longest start, or end, of text made of whole characters that fits in
// columns.
std::string leadingColumns(const std::string& text, size_t columns);
std::string trailingColumns(const std::string& text, size_t columns);
// Each character of text in order: its first byte and its columns.
struct CharacterSpan {
    size_t start;
    size_t columns;
};
std::vector<CharacterSpan> characterSpans(const std::string& text);
// The same into spans, whose room is kept for the next call.
void characterSpans(const std::string& text, std::vector<CharacterSpan>& spans);
