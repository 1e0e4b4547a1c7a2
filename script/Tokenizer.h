// Cuts script text into tokens, one current token at a time, for the
// recursive-descent parser. Private to the interpreter library.
#ifndef VELT_SCRIPT_TOKENIZER_H
#define VELT_SCRIPT_TOKENIZER_H

#include <string>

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

class CScriptTokenizer {
public:
    explicit CScriptTokenizer(const std::string& text);
    CScriptTokenizer(CScriptTokenizer* owner, int begin, int end);
    ~CScriptTokenizer();
    CScriptTokenizer(const CScriptTokenizer&) = delete;
    CScriptTokenizer& operator=(const CScriptTokenizer&) = delete;

    void rewind();
    void advance();
    void scan();
    void expect(int kind);
    std::string textSince(int position) const;
    CScriptTokenizer* subTokenizer(int position);
    std::string describePosition(int position = -1) const;
    static std::string tokenName(int kind);

    char curChar = 0;
    char peekChar = 0;
    int tokenKind = TOK_END;
    int startPos = 0;
    int endPos = 0;
    int prevEndPos = 0;
    std::string tokenText;
    char* sourceBuf = nullptr;
    int rangeBegin = 0;
    int rangeEnd = 0;
    bool ownsSource = false;
    int readPos = 0;

private:
    int bufferLength = 0;  // of the whole sourceBuf, shared or owned

    void skipWhitespaceAndComments();
    void scanIdentifier();
    void scanNumber();
    void scanString();
    void scanOperator();
};

#endif
