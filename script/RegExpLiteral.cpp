/*
 * Tells a '/' that divides from one that starts a pattern by a small state fed token by token,
 * without parsing. Each token has to pass through note in order, because startsRegExp answers from
 * the last one and, after a closing bracket, from what was stacked when its partner opened. The
 * free functions then measure a literal in the raw text and pack it into one token text, which is
 * later split again.
 */
#include "script/RegExpLiteral.h"

#include "script/Tokenizer.h"

namespace veltscript {

namespace {

// The operators written as words, which an operand follows.
bool isOperatorWord(const std::string& text)
{
    static const char* const words[] = {"typeof", "instanceof", "in", "delete", "void", "throw", "case"};
    for (const char* word : words) {
        if (text == word)
            return true;
    }
    return false;
}

// The words a block follows.
bool isBlockWord(const std::string& text) { return text == "try" || text == "finally"; }

bool isFlagCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

// A '{' after ')' (a function's or a statement's), at the start of a
// statement or after else, do, try or finally opens a block; anywhere else
// (after '=', '(', ',', ':', return...) an object literal.
bool SlashReading::opensBlock() const
{
    switch (previous) {
    case TOK_END:
    case ')':
    case ';':
    case '{':
    case '}':
    case TOK_KW_ELSE:
    case TOK_KW_DO:
        return true;
    default:
        return previousIsBlockWord;
    }
}

void SlashReading::note(int kind, const std::string& text)
{
    switch (kind) {
    case '(':
        // previous is still the token before the bracket here. In "if (a) /b/" true is stacked and
        // the ')' takes it back, so a pattern starts; in "f(a) / b" false is, so the '/' divides.
        open.push_back(previous == TOK_KW_IF || previous == TOK_KW_WHILE || previous == TOK_KW_FOR);
        break;
    case '{':
        open.push_back(opensBlock());
        break;
    case ')':
    case '}':
        // A closer without an opener counts as the end of an operand.
        closedBeforeStatement = !open.empty() && open.back();
        if (!open.empty())
            open.pop_back();
        break;
    default:
        break;
    }
    previous = kind;
    previousIsOperatorWord = kind == TOK_IDENT && isOperatorWord(text);
    previousIsBlockWord = kind == TOK_IDENT && isBlockWord(text);
}

bool SlashReading::startsRegExp() const
{
    switch (previous) {
    case TOK_IDENT:
        return previousIsOperatorWord;
    case TOK_INT:
    case TOK_FLOAT:
    case TOK_STRING:
    case TOK_REGEXP:
    case TOK_INC:
    case TOK_DEC:
    case TOK_KW_TRUE:
    case TOK_KW_FALSE:
    case TOK_KW_NULL:
    case TOK_KW_UNDEFINED:
    case ']':
        return false;
    case ')':
    case '}':
        return closedBeforeStatement;
    default:
        return true;
    }
}

size_t regExpLiteralLength(const char* text, size_t at, size_t end)
{
    bool inClass = false;
    size_t i = at + 1;
    for (; i < end; i++) {
        const char c = text[i];
        if (c == '\n' || c == '\r')
            return 0;
        if (c == '\\') {
            // The skipped character misses the loop's own line end test, so it is tested here.
            i++;
            if (i >= end || text[i] == '\n' || text[i] == '\r')
                return 0;
        } else if (inClass) {
            // In "/[/]/g" the second '/' is passed over and the length is 6.
            inClass = c != ']';
        } else if (c == '[') {
            inClass = true;
        } else if (c == '/') {
            break;
        }
    }
    if (i >= end)
        return 0;
    // Letters that are no flags are taken too, so a wrong one stays in the literal instead of
    // becoming a name after it.
    for (i++; i < end && isFlagCharacter(text[i]); i++) {
    }
    return i - at;
}

std::string regExpTokenText(const char* literal, size_t length)
{
    return std::string(literal + 1, length - 1);
}

void splitRegExpTokenText(const std::string& text, std::string& pattern, std::string& flags)
{
    // The last '/' is the closing one, as flags hold none: "[/]/g" gives "[/]" and "g".
    const size_t slash = text.rfind('/');
    pattern = text.substr(0, slash);
    flags = text.substr(slash + 1);
}

} // namespace veltscript
