// Cuts script text into tokens, one current token at a time, for the
// recursive-descent parser. Private to the interpreter library.
#ifndef VELT_SCRIPT_TOKENIZER_H
#define VELT_SCRIPT_TOKENIZER_H

#include <memory>
#include <string>
#include <vector>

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
};

// The tokens of a text (up to its first NUL byte).
std::shared_ptr<const TokenList> cutTokens(const std::string& text);

class CScriptTokenizer {
public:
    explicit CScriptTokenizer(const std::string& text);
    explicit CScriptTokenizer(std::shared_ptr<const TokenList> tokens);
    CScriptTokenizer(CScriptTokenizer* owner, int begin, int end);
    CScriptTokenizer(const CScriptTokenizer&) = delete;
    CScriptTokenizer& operator=(const CScriptTokenizer&) = delete;

    void rewind();
    void scan();
    void expect(int kind)
    {
        if (tokenKind != kind)
            raiseMismatch(kind);
        scan();
    }
    std::string textSince(int position) const;
    CScriptTokenizer* subTokenizer(int position);
    std::string describePosition(int position = -1) const;
    static std::string tokenName(int kind);
    // The tokens this tokenizer replays, for a function value to keep.
    const std::shared_ptr<const TokenList>& tokenList() const { return list; }

    char curChar = 0;
    char peekChar = 0;
    int tokenKind = TOK_END;
    int startPos = 0;
    int endPos = 0;
    int prevEndPos = 0;
    std::string tokenText;
    const char* sourceBuf = nullptr;
    int rangeBegin = 0;
    int rangeEnd = 0;
    bool ownsSource = false;
    int readPos = 0;

private:
    std::shared_ptr<const TokenList> list;
    // This range is list->tokens[firstIndex, stopIndex) and then endToken.
    size_t firstIndex = 0;
    size_t stopIndex = 0;
    size_t nextIndex = 0;
    Token endToken;
    int bufferLength = 0;  // of the whole sourceBuf

    void adopt(std::shared_ptr<const TokenList> tokens);
    bool slice(const std::shared_ptr<const TokenList>& whole, int begin, int end);
    [[noreturn]] void raiseMismatch(int kind) const;
};

#endif
