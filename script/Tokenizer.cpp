/*
 * Cuts a script's text into a list of tokens in one pass, and words token kinds and positions for
 * error messages. cutTokens copies the text into the list and runs a Scanner over that copy, which
 * calls scan for one token after another until the end token, stored as the last. The scanning
 * steps share a window of two characters, and each must leave it on the first character after its
 * token. Whether "/" opens a pattern depends on the tokens before it, so each one is noted before
 * the next is scanned. CScriptTokenizer then reads the finished list, here to count lines and
 * columns.
 */
#include "script/Tokenizer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/RegExpLiteral.h"
#include "script/ScriptInternals.h"

namespace veltscript {

// Pins the numbering that the table of names relies on. STRING is entry 3 there and "||" entry 21,
// 18 apart like 259 and 277, so a kind inserted between them fails to compile instead of shifting
// the names.
static_assert(TOK_STRING == 259 && TOK_OR_OR == 277 && TOK_XOR_ASSIGN == 278, "token kinds");
static_assert(TOK_KW_IF == 279 && TOK_KW_NEW == 293, "keyword kinds");

namespace {

// Bytes 0x80 to 0xFF are negative here and so never letters or digits.
bool isLetter(char c)
{
    signed char s = static_cast<signed char>(c);
    return (s >= 'a' && s <= 'z') || (s >= 'A' && s <= 'Z') || s == '_';
}

bool isDigit(char c)
{
    signed char s = static_cast<signed char>(c);
    return s >= '0' && s <= '9';
}

bool isHexDigit(char c)
{
    signed char s = static_cast<signed char>(c);
    return isDigit(c) || (s >= 'a' && s <= 'f') || (s >= 'A' && s <= 'F');
}

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct Keyword {
    const char* text;
    int kind;
};

// "in" and "instanceof" have names in namedKinds but are absent here, so the scanner delivers them
// as TOK_IDENT.
const Keyword keywords[] = {
    {"if", TOK_KW_IF},
    {"else", TOK_KW_ELSE},
    {"do", TOK_KW_DO},
    {"while", TOK_KW_WHILE},
    {"for", TOK_KW_FOR},
    {"break", TOK_KW_BREAK},
    {"continue", TOK_KW_CONTINUE},
    {"function", TOK_KW_FUNCTION},
    {"return", TOK_KW_RETURN},
    {"var", TOK_KW_VAR},
    {"true", TOK_KW_TRUE},
    {"false", TOK_KW_FALSE},
    {"null", TOK_KW_NULL},
    {"undefined", TOK_KW_UNDEFINED},
    {"new", TOK_KW_NEW},
};

// Indexed by kind - TOK_IDENT, so the order must be that of the token kinds. The assertion after
// it catches a wrong count but not two names swapped.
const char* const namedKinds[] = {
    "ID", "INT", "FLOAT", "STRING", "==", "===", "!=", "!==", "<=", "<<", "<<=", ">=", ">>", ">>=",
    "+=", "-=", "++", "--", "&=", "&&", "|=", "||", "^=", "if", "else", "do", "while", "for",
    "break", "continue", "function", "return", "var", "true", "false", "null", "undefined", "new",
    ">>>", ">>>=", "*=", "/=", "%=", "in", "instanceof", "REGEXP",
};
static_assert(sizeof namedKinds / sizeof namedKinds[0] == TOK_LAST_NAMED - TOK_IDENT + 1, "one name per kind");

// Two-character operators: first, next, kind, and the kind when '=' follows.
struct OperatorPair {
    int first;
    char next;
    int kind;
    // 0 means that the pair has no longer form with "=". The pair "<<" becomes TOK_SHL, or
    // TOK_SHL_ASSIGN when "=" comes next.
    int kindWithAssign;
};

const OperatorPair operatorPairs[] = {
    {'=', '=', TOK_EQ, TOK_STRICT_EQ},
    {'!', '=', TOK_NE, TOK_STRICT_NE},
    {'<', '=', TOK_LE, 0},
    {'<', '<', TOK_SHL, TOK_SHL_ASSIGN},
    {'>', '=', TOK_GE, 0},
    {'>', '>', TOK_SHR, TOK_SHR_ASSIGN},
    {'+', '=', TOK_ADD_ASSIGN, 0},
    {'+', '+', TOK_INC, 0},
    {'-', '=', TOK_SUB_ASSIGN, 0},
    {'-', '-', TOK_DEC, 0},
    {'&', '=', TOK_AND_ASSIGN, 0},
    {'&', '&', TOK_AND_AND, 0},
    {'|', '=', TOK_OR_ASSIGN, 0},
    {'|', '|', TOK_OR_OR, 0},
    {'^', '=', TOK_XOR_ASSIGN, 0},
    {'*', '=', TOK_MUL_ASSIGN, 0},
    {'/', '=', TOK_DIV_ASSIGN, 0},
    {'%', '=', TOK_MOD_ASSIGN, 0},
};

// Cuts the characters of a text into tokens, with a two-character window.
class Scanner {
public:
    Scanner(const char* buffer, int length) : buffer(buffer), rangeEnd(length)
    {
        // Two steps fill the window: curChar is then character 0, peekChar character 1 and readPos
        // 2. From here on curChar's index is readPos - 2.
        advance();
        advance();
    }

    void cutInto(TokenList& list)
    {
        for (;;) {
            scan();
            Token token;
            token.kind = tokenKind;
            token.startPos = startPos;
            // The last character of the token, inclusive. After "ab" in "ab c", curChar is the
            // space at 2 and readPos is 4, so endPos is 1.
            token.endPos = readPos - 3;
            // Operators have no text, and neither does an empty string literal, so such tokens
            // keep the default textIndex.
            if (!tokenText.empty()) {
                // One index serves texts, numbers and nameBits, so all three must grow together; a
                // token that is not a number still adds 0.0.
                token.textIndex = static_cast<int>(list.texts.size());
                list.texts.push_back(tokenText);
                double number = 0.0;
                if (tokenKind == TOK_INT)
                    number = integerLiteralValue(tokenText);
                else if (tokenKind == TOK_FLOAT)
                    number = std::strtod(tokenText.c_str(), nullptr);
                list.numbers.push_back(number);
                list.nameBits.push_back(CScriptVar::nameBit(tokenText));
            }
            list.tokens.push_back(token);
            // Must happen before the next scan, which asks slashes whether a "/" may start a
            // pattern at that place.
            slashes.note(tokenKind, tokenText);
            if (tokenKind == TOK_END)
                return;
        }
    }

private:
    // Borrowed from the source string held by the token list, which has to outlive the scanner.
    const char* buffer;
    int rangeEnd;
    int readPos = 0;
    char curChar = 0;
    char peekChar = 0;
    int tokenKind = TOK_END;
    int startPos = 0;
    std::string tokenText;
    SlashReading slashes;

    void advance()
    {
        curChar = peekChar;
        // Past the end the window is fed 0, which the scanning loops take as the end of the text.
        // readPos goes on counting, so no step needs a bounds check of its own before advancing.
        peekChar = readPos < rangeEnd ? buffer[readPos] : 0;
        readPos += 1;
    }
    void scan();
    void skipWhitespaceAndComments();
    void scanIdentifier();
    void scanNumber();
    void scanString();
    void scanEscape();
    bool hexDigitsAhead(int count) const;
    bool scanRegExp();
    void scanOperator();
};

void Scanner::scan()
{
    tokenKind = TOK_END;
    tokenText.clear();
    skipWhitespaceAndComments();
    startPos = readPos - 2;
    if (isLetter(curChar))
        scanIdentifier();
    else if (isDigit(curChar))
        scanNumber();
    else if (curChar == '"' || curChar == '\'')
        scanString();
    else if (!(curChar == '/' && slashes.startsRegExp() && scanRegExp()))
        scanOperator();
}

// A '/' where a pattern may stand; one that no '/' closes on its line is
// read as the operator, which the grammar then refuses there.
bool Scanner::scanRegExp()
{
    const size_t at = size_t(readPos - 2);
    const size_t length = regExpLiteralLength(buffer, at, size_t(rangeEnd));
    if (length == 0)
        return false;
    tokenText = regExpTokenText(buffer + at, length);
    // Stepping over the literal one character at a time, instead of setting readPos, keeps curChar
    // and peekChar in line with it.
    for (size_t i = 0; i < length; i++)
        advance();
    tokenKind = TOK_REGEXP;
    return true;
}

void Scanner::skipWhitespaceAndComments()
{
    // Goes round again after each comment, as more white space or another comment may follow it.
    for (;;) {
        while (curChar != 0 && isWhitespace(curChar))
            advance();
        if (curChar == '/' && peekChar == '/') {
            while (curChar != '\n' && curChar != 0)
                advance();
            advance();
        } else if (curChar == '/' && peekChar == '*') {
            while (!(curChar == '*' && peekChar == '/') && curChar != 0)
                advance();
            advance();
            advance();
        } else {
            return;
        }
    }
}

void Scanner::scanIdentifier()
{
    while (isLetter(curChar) || isDigit(curChar)) {
        tokenText += curChar;
        advance();
    }
    // The whole word is collected before it is compared, so "format" stays an identifier though it
    // begins with "for".
    tokenKind = TOK_IDENT;
    for (const Keyword& keyword : keywords) {
        if (tokenText == keyword.text) {
            tokenKind = keyword.kind;
            break;
        }
    }
}

void Scanner::scanNumber()
{
    bool hex = false;
    if (curChar == '0') {
        tokenText += curChar;
        advance();
    }
    // A number starts with a digit, so "x" can be current here only after a leading 0.
    if (curChar == 'x') {
        hex = true;
        tokenText += curChar;
        advance();
    }
    tokenKind = TOK_INT;
    while (isDigit(curChar) || (hex && isHexDigit(curChar))) {
        tokenText += curChar;
        advance();
    }
    // Leaves before the fraction and exponent steps, as a hexadecimal literal has neither: in
    // "0x1e" the "e" has already been taken as a digit.
    if (hex)
        return;
    // "12.5e-3" goes through both steps and stays one token of kind TOK_FLOAT; either step alone
    // is enough to make the number a float.
    if (curChar == '.') {
        tokenKind = TOK_FLOAT;
        tokenText += '.';
        advance();
        while (isDigit(curChar)) {
            tokenText += curChar;
            advance();
        }
    }
    if (curChar == 'e') {
        tokenKind = TOK_FLOAT;
        tokenText += 'e';
        advance();
        if (curChar == '-') {
            tokenText += '-';
            advance();
        }
        while (isDigit(curChar)) {
            tokenText += curChar;
            advance();
        }
    }
}

void Scanner::scanString()
{
    char quote = curChar;
    // The quotes are left out of tokenText, which receives the characters with their escapes
    // already resolved.
    advance();
    while (curChar != 0 && curChar != quote) {
        if (curChar == '\\') {
            advance();
            if (curChar == 0)
                break;  // a backslash at the very end escapes nothing
            scanEscape();
            // scanEscape has already moved past the escape, so an escaped quote is added as text
            // and never reaches the loop's test for the closing one.
            continue;
        }
        tokenText += curChar;
        advance();
    }
    advance();
    tokenKind = TOK_STRING;
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    // Setting bit 0x20 turns a capital into its small letter, so "F" and "f" both give 5 + 10 =
    // 15. The caller must have made sure that c is a hex digit.
    return (c | 0x20) - 'a' + 10;
}

void appendUtf8(std::string& text, unsigned code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Three bytes are enough because four hex digits reach at most 0xFFFF. 0x20AC is split
        // into E2, 82 and AC.
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character after a backslash, current now. \xNN and \uNNNN need all
// their hex digits; without them, as any other escaped character, the
// letter stands for itself.
void Scanner::scanEscape()
{
    char c = curChar;
    int digits = c == 'x' ? 2 : c == 'u' ? 4 : 0;
    if (digits > 0 && hexDigitsAhead(digits)) {
        unsigned code = 0;
        for (int i = 0; i < digits; i++) {
            // The step comes before the read because curChar is still the "x" or "u"; one more
            // advance afterwards leaves the last digit. "\x41" gives 4 * 16 + 1 = 65, the letter
            // "A".
            advance();
            code = code * 16 + unsigned(hexValue(curChar));
        }
        advance();
        if (digits == 2)
            tokenText += static_cast<char>(code);  // a byte, as ES5's \xNN is one code unit
        else
            appendUtf8(tokenText, code);
        return;
    }
    switch (c) {
    case 'n': tokenText += '\n'; break;
    case 't': tokenText += '\t'; break;
    case 'r': tokenText += '\r'; break;
    case 'b': tokenText += '\b'; break;
    case 'f': tokenText += '\f'; break;
    case 'v': tokenText += '\v'; break;
    case '0':
        if (isDigit(peekChar))
            tokenText += c;  // not an escape in ES5 either: the digit stands
        else
            tokenText += '\0';
        break;
    default: tokenText += c; break;
    }
    advance();
}

// Whether the count characters after the current one are hex digits.
bool Scanner::hexDigitsAhead(int count) const
{
    // Reads the buffer directly, since the window shows only one character ahead. Nothing is
    // consumed, so after a failed check scanEscape can still take the letter as itself.
    int at = readPos - 1;  // peekChar's index
    for (int i = 0; i < count; i++, at++) {
        if (at >= rangeEnd || !isHexDigit(buffer[at]))
            return false;
    }
    return true;
}

void Scanner::scanOperator()
{
    // An operator of one character has its own code as its kind, so "+" is 43. A byte above 0x7F
    // comes out negative (0xC3 as -61) and so cannot be mistaken for a named kind.
    tokenKind = static_cast<signed char>(curChar);
    if (tokenKind == TOK_END)
        return;
    advance();
    // Takes the longest operator: for ">>>=" the pair ">>" gives TOK_SHR, the third ">" TOK_USHR
    // and the "=" TOK_USHR_ASSIGN. If no pair fits, the single character stands.
    for (const OperatorPair& pair : operatorPairs) {
        if (pair.first == tokenKind && pair.next == curChar) {
            tokenKind = pair.kind;
            advance();
            if (pair.kindWithAssign != 0 && curChar == '=') {
                tokenKind = pair.kindWithAssign;
                advance();
            } else if (tokenKind == TOK_SHR && curChar == '>') {
                tokenKind = TOK_USHR;
                advance();
                if (curChar == '=') {
                    tokenKind = TOK_USHR_ASSIGN;
                    advance();
                }
            }
            return;
        }
    }
}

} // namespace

int integerLiteralValue(const std::string& text)
{
    // Base 0 lets the prefix decide: "0x1F" gives 31 and "017" is octal, 15. A value too large for
    // int is held at the limit, so 3000000000 becomes 2147483647; strtoll itself stops at its own
    // limit for still longer literals.
    long long v = std::strtoll(text.c_str(), nullptr, 0);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

std::shared_ptr<const TokenList> cutTokens(const std::string& text)
{
    // Text after an embedded NUL is not part of the script.
    size_t length = text.find('\0');
    if (length == std::string::npos)
        length = text.size();
    auto list = std::make_shared<TokenList>();
    // The list owns this copy, so the positions in its tokens stay meaningful after the caller's
    // text is gone.
    list->source = std::make_shared<const std::string>(text, 0, length);
    list->rangeEnd = static_cast<int>(length);
    Scanner(list->source->c_str(), list->rangeEnd).cutInto(*list);
    return list;
}

CScriptTokenizer::CScriptTokenizer(const std::string& text) : CScriptTokenizer(cutTokens(text)) {}

// The list is shared and const, so one cut text can serve several tokenizers without being scanned
// again.
CScriptTokenizer::CScriptTokenizer(std::shared_ptr<const TokenList> tokens) : list(std::move(tokens)) {}

void CScriptTokenizer::findPosition(int position, int& line, int& column) const
{
    const char* text = list->source->c_str();
    line = 1;
    column = 1;
    // Walks from the start of the text at each call, which costs time in proportion to the
    // position.
    for (int i = 0; i < position; i++) {
        // A position may lie past the end, as that of the end token after a comment that runs to
        // the end of the text. Such places count as further columns and are not read.
        char c = i < list->rangeEnd ? text[i] : 0;
        column++;
        if (c == '\n') {
            line++;
            column = 0;
        }
    }
}

std::string CScriptTokenizer::describePosition(int position) const
{
    int line, column;
    findPosition(position, line, column);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "(line: %d, col: %d)", line, column);
    return buffer;
}

std::string CScriptTokenizer::mismatch(int got, int expected, int position) const
{
    // Quotes the whole source after the position, so the message grows with the script.
    return "Got " + tokenName(got) + " expected " + tokenName(expected) + " at " + describePosition(position) +
           " in '" + *list->source + "'";
}

std::string CScriptTokenizer::tokenName(int kind)
{
    if (kind == TOK_END)
        return "EOF";
    // Named kinds come from the table, character codes from 33 to 127 are shown in quotes (59 as
    // ';'), and the rest, negative kinds included, appear as a number such as ?[-61].
    if (kind >= TOK_IDENT && kind <= TOK_LAST_NAMED)
        return namedKinds[kind - TOK_IDENT];
    char buffer[32];
    if (kind >= 33 && kind <= 127)
        std::snprintf(buffer, sizeof buffer, "'%c'", kind);
    else
        std::snprintf(buffer, sizeof buffer, "?[%d]", kind);
    return buffer;
}

} // namespace veltscript
