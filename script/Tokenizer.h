// Cuts script text into tokens for the parser, and says where a position
// in the text is for error texts. Private to the interpreter library.
#ifndef VELT_SCRIPT_TOKENIZER_H
#define VELT_SCRIPT_TOKENIZER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltscript {

// Token kinds: single characters use their own (signed) character value.
enum TokenKind {
    TOK_END = 0,
    TOK_IDENT = 256,
    TOK_INT,
    TOK_FLOAT,
    TOK_STRING,
    TOK_EQ,
    TOK_STRICT_EQ,
    TOK_NE,
    TOK_STRICT_NE,
    TOK_LE,
    TOK_SHL,
    TOK_SHL_ASSIGN,
    TOK_GE,
    TOK_SHR,
    TOK_SHR_ASSIGN,
    TOK_ADD_ASSIGN,
    TOK_SUB_ASSIGN,
    TOK_INC,
    TOK_DEC,
    TOK_AND_ASSIGN,
    TOK_AND_AND,
    TOK_OR_ASSIGN,
    TOK_OR_OR,
    TOK_XOR_ASSIGN,
    TOK_KW_IF,
    TOK_KW_ELSE,
    TOK_KW_DO,
    TOK_KW_WHILE,
    TOK_KW_FOR,
    TOK_KW_BREAK,
    TOK_KW_CONTINUE,
    TOK_KW_FUNCTION,
    TOK_KW_RETURN,
    TOK_KW_VAR,
    TOK_KW_TRUE,
    TOK_KW_FALSE,
    TOK_KW_NULL,
    TOK_KW_UNDEFINED,
    TOK_KW_NEW,
    // Past the kinds above, whose values error texts have always shown.
    TOK_USHR,
    TOK_USHR_ASSIGN,
    TOK_MUL_ASSIGN,
    TOK_DIV_ASSIGN,
    TOK_MOD_ASSIGN,
    // Never cut from a text: the operators written as words, which stay
    // names everywhere else ("in", "instanceof").
    TOK_IN,
    TOK_INSTANCEOF,
    // A regular expression literal: its text is the pattern, '/', the flags.
    TOK_REGEXP,
    TOK_LAST_NAMED = TOK_REGEXP
};

// One token as the scanner cut it: kind, text and the positions of its
// first and last character in the whole text.
struct Token {
    int kind = TOK_END;
    int startPos = 0;
    int endPos = 0;
    int textIndex = -1;  // into TokenList::texts; -1 for no text
};

// The tokens of a text, cut once and ending with TOK_END: the parser reads
// them into a tree.
struct TokenList {
    std::shared_ptr<const std::string> source;  // the whole text, up to its first NUL
    int rangeEnd = 0;  // the length of source
    std::vector<Token> tokens;
    std::vector<std::string> texts;
    std::vector<double> numbers;  // beside texts: the value of a number literal
    std::vector<uint64_t> nameBits;  // beside texts: CScriptVar::nameBit of each
};

// The value of an integer literal: base 0 as strtol reads it (0x hexadecimal,
// a leading 0 octal), clamped to 32 bits.
int integerLiteralValue(const std::string& text);

// The tokens of a text (up to its first NUL byte).
std::shared_ptr<const TokenList> cutTokens(const std::string& text);

// A text's tokens with what error texts say about them: the line and
// column of a position in the text, and the name of a token kind.
class CScriptTokenizer {
public:
    explicit CScriptTokenizer(const std::string& text);
    explicit CScriptTokenizer(std::shared_ptr<const TokenList> tokens);

    const TokenList& tokenList() const { return *list; }
    // "(line: L, col: C)" for the character at position; past the end of
    // the text the columns go on counting.
    std::string describePosition(int position) const;
    // The line and column that describePosition writes.
    void findPosition(int position, int& line, int& column) const;
    // The syntax error of a token of kind got where expected was due.
    std::string mismatch(int got, int expected, int position) const;
    static std::string tokenName(int kind);

private:
    std::shared_ptr<const TokenList> list;
};

} // namespace veltscript

#endif
