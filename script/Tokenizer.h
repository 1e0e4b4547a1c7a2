// Cuts script text into tokens, one current token at a time, for the
// recursive-descent parser. Private to the interpreter library.
#ifndef VELT_SCRIPT_TOKENIZER_H
#define VELT_SCRIPT_TOKENIZER_H

#include <cstdint>
#include <memory>
#include <ostream>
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
    TOK_KW_NEW
};

// One token as the scanner cut it: kind, text and the positions of its
// first and last character in the whole text.
struct Token {
    int kind = TOK_END;
    int startPos = 0;
    int endPos = 0;
    int textIndex = -1;  // into TokenList::texts; -1 for no text
};

// The tokens of one range of a text, cut once and ending with TOK_END.
// Tokenizers replay them, so loops and calls re-read a body without
// scanning its characters again.
struct TokenList {
    std::shared_ptr<const std::string> source;  // the whole text, up to its first NUL
    int rangeBegin = 0;
    int rangeEnd = 0;
    std::vector<Token> tokens;
    std::vector<std::string> texts;
    std::vector<double> numbers;  // beside texts: the value of a number literal
    std::vector<uint64_t> nameBits;  // beside texts: CScriptVar::nameBit of each

    // For a statement starting at a token that was skipped (parsed without
    // running it) to its end: the index of the token after it, and how deep
    // it nests; 0 while not known. Skipping depends on the tokens alone, so
    // a later skip from there can jump.
    struct SkippedStatement {
        int endIndex = 0;
        int nesting = 0;
    };
    mutable std::vector<SkippedStatement> skipped;
};

// The value of an integer literal: base 0 as strtol reads it (0x hexadecimal,
// a leading 0 octal), clamped to 32 bits.
int integerLiteralValue(const std::string& text);

// The tokens of a text (up to its first NUL byte).
std::shared_ptr<const TokenList> cutTokens(const std::string& text);

// The current token's text: the text stored with the token itself, so that
// moving to the next token copies nothing.
class TokenText {
public:
    operator const std::string&() const { return *text; }
    const std::string& str() const { return *text; }
    const char* c_str() const { return text->c_str(); }
    bool empty() const { return text->empty(); }
    void point(const std::string* stored) { text = stored ? stored : &none; }

    friend bool operator==(const TokenText& a, const char* b) { return *a.text == b; }
    friend bool operator==(const char* a, const TokenText& b) { return a == *b.text; }
    friend std::string operator+(const char* a, const TokenText& b) { return a + *b.text; }
    friend std::ostream& operator<<(std::ostream& out, const TokenText& t) { return out << *t.text; }

private:
    static const std::string none;
    const std::string* text = &none;
};

class CScriptTokenizer {
public:
    explicit CScriptTokenizer(const std::string& text);
    explicit CScriptTokenizer(std::shared_ptr<const TokenList> tokens);
    CScriptTokenizer(CScriptTokenizer* owner, int begin, int end);
    CScriptTokenizer(const CScriptTokenizer&) = delete;
    CScriptTokenizer& operator=(const CScriptTokenizer&) = delete;

    void rewind();
    void scan()
    {
        currentIndex = nextIndex < stopIndex ? nextIndex++ : stopIndex;
        const Token& token = currentIndex < stopIndex ? tokenBase[currentIndex] : endToken;
        tokenKind = token.kind;
        textIndex = token.textIndex;
        tokenText.point(textIndex >= 0 ? &textBase[textIndex] : nullptr);
        startPos = token.startPos;
        prevEndPos = endPos;
        endPos = token.endPos;
    }
    void expect(int kind)
    {
        if (tokenKind != kind)
            raiseMismatch(kind);
        scan();
    }
    std::string textSince(int position) const;
    CScriptTokenizer* subTokenizer(int position);
    std::string describePosition(int position = -1) const;
    // The line and column that describePosition writes.
    void findPosition(int position, int& line, int& column) const;
    static std::string tokenName(int kind);
    // The tokens this tokenizer replays, for a function value to keep.
    const std::shared_ptr<const TokenList>& tokenList() const { return list; }
    // The current token's index in tokenList(), and the index this range
    // ends at (where its TOK_END stands in for the list's token).
    size_t tokenIndex() const { return currentIndex; }
    size_t endIndex() const { return stopIndex; }
    // Moves on to the token at index (after the current one, before the end),
    // as if every token in between had been consumed.
    void jumpTo(size_t index);
    // The value of the current number literal, converted when it was cut.
    double tokenNumber() const { return textIndex >= 0 ? list->numbers[textIndex] : 0.0; }
    // CScriptVar::nameBit of the current token's text, computed when it was cut.
    uint64_t tokenNameBit() const { return textIndex >= 0 ? list->nameBits[textIndex] : 1; }

    int tokenKind = TOK_END;
    int startPos = 0;
    int endPos = 0;
    int prevEndPos = 0;
    TokenText tokenText;
    const char* sourceBuf = nullptr;
    int rangeBegin = 0;
    int rangeEnd = 0;
    bool ownsSource = false;

private:
    std::shared_ptr<const TokenList> list;
    // list's tokens and texts, which never change once cut.
    const Token* tokenBase = nullptr;
    const std::string* textBase = nullptr;
    // This range is list->tokens[firstIndex, stopIndex) and then endToken.
    size_t firstIndex = 0;
    size_t stopIndex = 0;
    size_t nextIndex = 0;
    size_t currentIndex = 0;
    int textIndex = -1;  // of the current token
    Token endToken;
    int bufferLength = 0;  // of the whole sourceBuf

    void adopt(std::shared_ptr<const TokenList> tokens);
    bool slice(const std::shared_ptr<const TokenList>& whole, int begin, int end);
    [[noreturn]] void raiseMismatch(int kind) const;
};

} // namespace veltscript

#endif
