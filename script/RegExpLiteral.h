// How script text writes a regular expression literal: where a '/' starts
// one rather than a division, decided by the tokens before it as ES5 does,
// and where the literal ends. Private to the library.
#ifndef VELT_SCRIPT_REGEXPLITERAL_H
#define VELT_SCRIPT_REGEXPLITERAL_H

#include <cstddef>
#include <string>
#include <vector>

namespace veltscript {

// Follows the tokens of a text as they are cut. After an operand (a name,
// a number, a string, ')' or ']') a '/' divides; after an operator, a
// keyword or at the start of a statement it starts a pattern. A ')' that
// closes the condition of if, while or for, and a '}' that closes a block
// rather than an object literal, end no operand: what follows them starts
// a statement.
class SlashReading {
public:
    // The token just cut: its kind (Tokenizer.h) and its text.
    void note(int kind, const std::string& text);
    // Whether a '/' as the next token starts a regular expression literal.
    bool startsRegExp() const;

private:
    int previous = 0;  // TOK_END: the start of the text
    bool previousIsOperatorWord = false;
    bool previousIsBlockWord = false;
    // For each '(' and '{' not yet closed: whether a '/' right after the
    // ')' or '}' that closes it starts a pattern.
    std::vector<bool> open;
    bool closedBeforeStatement = false;

    bool opensBlock() const;
};

// The length of the literal that starts with the '/' at text[at] and ends
// with the '/' that closes it (not one escaped or inside a class [...])
// and the flags after it; 0 when no '/' closes it on its line.
size_t regExpLiteralLength(const char* text, size_t at, size_t end);

// A literal's token text is the pattern, '/', the flags.
std::string regExpTokenText(const char* literal, size_t length);
void splitRegExpTokenText(const std::string& text, std::string& pattern, std::string& flags);

} // namespace veltscript

#endif
