#include "script/Tokenizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// Every token up to the end as "NAME" or "NAME:text", separated by spaces.
std::string tokens(CScriptTokenizer& t)
{
    std::string out;
    for (int guard = 0; t.tokenKind != TOK_END && guard < 1000; guard++) {
        if (!out.empty())
            out += ' ';
        out += CScriptTokenizer::tokenName(t.tokenKind);
        bool hasText = t.tokenKind == TOK_IDENT || t.tokenKind == TOK_INT || t.tokenKind == TOK_FLOAT ||
                       t.tokenKind == TOK_STRING;
        if (hasText)
            out += ":" + t.tokenText;
        t.expect(t.tokenKind);
    }
    return out;
}

std::string tokens(const std::string& text)
{
    CScriptTokenizer t(text);
    return tokens(t);
}

struct TokenCase {
    const char* name;
    std::string text;
    const char* expected;
};

const TokenCase tokenCases[] = {
    {"empty", "", ""},
    {"empty_string_literal", "''", "STRING:"},
    {"only_whitespace_and_comments", " \t\r\n// line\n/* block */  ", ""},
    {"line_comment_at_end_without_line_feed", "a // note", "ID:a"},
    {"unterminated_block_comment", "a /* never closed", "ID:a"},
    {"identifiers_and_keywords", "if else do while for break continue function return var true false null "
                                 "undefined new If _x1", "if else do while for break continue function return var "
                                                       "true false null undefined new ID:If ID:_x1"},
    {"dollar_is_no_identifier_character", "a$b", "ID:a '$' ID:b"},
    {"hex_stops_at_non_hex", "0x1G", "INT:0x1 ID:G"},
    {"upper_case_x_is_no_hex", "0X1", "INT:0 ID:X1"},
    {"octal_and_decimal", "007 42", "INT:007 INT:42"},
    {"float_with_negative_exponent", "1.5e-3", "FLOAT:1.5e-3"},
    {"float_without_fraction_digits", "1.", "FLOAT:1."},
    {"leading_dot_is_punctuation", ".5", "'.' INT:5"},
    {"upper_case_exponent_is_identifier", "1E5", "INT:1 ID:E5"},
    {"plus_after_exponent_is_not_part", "1e+5", "FLOAT:1e '+' INT:5"},
    {"shift_assign", "a<<=b", "ID:a <<= ID:b"},
    {"strict_equal", "a===b", "ID:a === ID:b"},
    {"assign_then_not", "a=!b", "ID:a '=' '!' ID:b"},
    {"two_character_operators",
     "== != !== <= << >= >> >>= += -= ++ -- &= && |= || ^=",
     "== != !== <= << >= >> >>= += -= ++ -- &= && |= || ^="},
    {"single_character_tokens", "(){}[],;:.*/%?~", "'(' ')' '{' '}' '[' ']' ',' ';' ':' '.' '*' '/' '%' '?' '~'"},
    {"escaped_quote", "'it\\'s'", "STRING:it's"},
    {"escapes_n_gives_line_feed_t_gives_t", "\"a\\nb\\tc\\\\\"", "STRING:a\nbtc\\"},
    {"line_feed_inside_string", "\"a\nb\"", "STRING:a\nb"},
    {"other_quote_inside_string", "\"it's\" 'say \"hi\"'", "STRING:it's STRING:say \"hi\""},
    {"unterminated_string_runs_to_end", "x = \"abc", "ID:x '=' STRING:abc"},
    {"backslash_at_the_very_end", "\"abc\\", "STRING:abc"},
    {"control_character_and_high_byte", "\f\xE9", "?[12] ?[-23]"},
    {"text_after_nul_is_ignored", std::string("a b\0c d", 7), "ID:a ID:b"},
};

class TokenTable : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTable, ScansTokens)
{
    EXPECT_EQ(GetParam().expected, tokens(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenTable, testing::ValuesIn(tokenCases),
                         [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(Tokenizer, TokenNames)
{
    const std::pair<int, const char*> names[] = {
        {TOK_END, "EOF"}, {TOK_IDENT, "ID"}, {TOK_INT, "INT"}, {TOK_FLOAT, "FLOAT"}, {TOK_STRING, "STRING"},
        {TOK_OR_ASSIGN, "|="}, {TOK_OR_OR, "||"}, {TOK_XOR_ASSIGN, "^="}, {TOK_KW_NEW, "new"}, {';', "';'"},
        {12, "?[12]"}, {-23, "?[-23]"}, {127, "'\x7f'"}, {128, "?[128]"}, {294, "?[294]"},
    };
    for (const auto& n : names)
        EXPECT_EQ(n.second, CScriptTokenizer::tokenName(n.first)) << n.first;
}

TEST(Tokenizer, PositionsCountLinesFromTheWholeText)
{
    CScriptTokenizer t("ab\ncd");
    EXPECT_EQ("(line: 1, col: 2)", t.describePosition(1));  // 'b'
    EXPECT_EQ("(line: 2, col: 0)", t.describePosition(3));  // 'c'
    EXPECT_EQ("(line: 1, col: 1)", t.describePosition(0));
    EXPECT_EQ("(line: 2, col: 997)", t.describePosition(1000));  // past the end still counts columns
}

TEST(Tokenizer, TokenPositions)
{
    CScriptTokenizer t("  abc = 12");
    EXPECT_EQ(2, t.startPos);
    EXPECT_EQ(4, t.endPos);
    t.expect(TOK_IDENT);
    EXPECT_EQ(6, t.startPos);
    EXPECT_EQ(6, t.endPos);
    EXPECT_EQ(4, t.prevEndPos);
    t.expect('=');
    t.expect(TOK_INT);
    EXPECT_EQ(TOK_END, t.tokenKind);
    EXPECT_EQ(9, t.prevEndPos);
}

TEST(Tokenizer, MismatchErrorNamesBothKindsPositionAndText)
{
    CScriptTokenizer t("x = 5 y");
    t.expect(TOK_IDENT);
    t.expect('=');
    t.expect(TOK_INT);
    try {
        t.expect(';');
        FAIL() << "no error";
    } catch (CScriptException* e) {
        EXPECT_EQ("Got ID expected ';' at (line: 1, col: 7) in 'x = 5 y'", e->errorText);
        delete e;
    }
    EXPECT_EQ(TOK_IDENT, t.tokenKind);  // state left as it was
    EXPECT_EQ("y", t.tokenText);
}

TEST(Tokenizer, SubTokenizerRereadsTheConditionEveryRewind)
{
    CScriptTokenizer t("while (i < 3) x;");
    t.expect(TOK_KW_WHILE);
    t.expect('(');
    int start = t.startPos;
    t.expect(TOK_IDENT);
    t.expect('<');
    t.expect(TOK_INT);
    std::unique_ptr<CScriptTokenizer> condition(t.subTokenizer(start));
    for (int round = 0; round < 3; round++) {
        condition->rewind();
        EXPECT_EQ("ID:i '<' INT:3", tokens(*condition));
        EXPECT_EQ(TOK_END, condition->tokenKind);
    }
    EXPECT_EQ(')', t.tokenKind);
}

TEST(Tokenizer, SubTokenizerRangeNeverPassesTheBuffer)
{
    CScriptTokenizer t("abc");
    CScriptTokenizer cut(&t, 1, 1000);
    EXPECT_EQ("ID:bc", tokens(cut));
    CScriptTokenizer inverted(&t, 5, 2);
    EXPECT_EQ("", tokens(inverted));
}

// A range that cuts through tokens or comments reads as that text alone,
// down to the positions of its end.
TEST(Tokenizer, RangeOffTheTokenBoundariesReadsItsOwnCharacters)
{
    CScriptTokenizer t("ab = 'cd' /* c */ 12 e");
    struct Case {
        int begin;
        int end;
        const char* expected;
        int endStart;
    } cases[] = {
        {1, 4, "ID:b '='", 4}, {6, 9, "ID:cd STRING:", 10}, {12, 20, "ID:c '*' '/' INT:12", 20},
        {5, 22, "STRING:cd INT:12 ID:e", 22}, {11, 17, "'*' ID:c '*' '/'", 17},
    };
    for (const Case& c : cases) {
        CScriptTokenizer range(&t, c.begin, c.end);
        for (int round = 0; round < 2; round++) {
            range.rewind();
            EXPECT_EQ(c.expected, tokens(range)) << c.begin;
            EXPECT_EQ(c.endStart, range.startPos) << c.begin;
        }
    }
}

TEST(Tokenizer, TextSinceTakesTheSkippedRange)
{
    CScriptTokenizer t("f {a} x");
    t.expect(TOK_IDENT);
    int start = t.startPos;
    t.expect('{');
    t.expect(TOK_IDENT);
    t.expect('}');
    EXPECT_EQ("{a}", t.textSince(start));
    t.expect(TOK_IDENT);
    EXPECT_EQ("{a} x", t.textSince(start));  // at the range end: up to the NUL
}

TEST(Tokenizer, RandomBytesNeverStopTheScanner)
{
    unsigned state = 12345;
    for (int round = 0; round < 200; round++) {
        std::string text;
        for (int i = 0; i < 300; i++) {
            state = state * 1103515245u + 12345u;
            text += static_cast<char>((state >> 16) & 0xFF);
        }
        CScriptTokenizer t(text);
        int count = 0;
        while (t.tokenKind != TOK_END && count < 1000) {
            t.expect(t.tokenKind);
            count++;
        }
        EXPECT_EQ(TOK_END, t.tokenKind);
    }
}

} // namespace

} // namespace veltscript
