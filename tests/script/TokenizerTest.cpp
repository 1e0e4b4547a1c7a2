#include "script/Tokenizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// Every token before the end as "NAME" or "NAME:text", separated by spaces.
std::string tokens(const std::string& text)
{
    std::shared_ptr<const TokenList> list = cutTokens(text);
    std::string out;
    for (const Token& token : list->tokens) {
        if (token.kind == TOK_END)
            break;
        if (!out.empty())
            out += ' ';
        out += CScriptTokenizer::tokenName(token.kind);
        bool hasText = token.kind == TOK_IDENT || token.kind == TOK_INT || token.kind == TOK_FLOAT ||
                       token.kind == TOK_STRING || token.kind == TOK_REGEXP;
        if (hasText)
            out += ":" + (token.textIndex >= 0 ? list->texts[size_t(token.textIndex)] : std::string());
    }
    return out;
}

struct TokenCase {
    const char* name;
    // A std::string and not a plain pointer, because one row has a NUL in the middle and must keep
    // all its 7 characters.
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
    {"escapes_as_es5_reads_them", "\"a\\nb\\tc\\\\\\r\\b\\f\\v\\x41\\u00e9\\q\\x4\"",
     "STRING:a\nb\tc\\\r\b\f\vA\xC3\xA9qx4"},
    {"line_feed_inside_string", "\"a\nb\"", "STRING:a\nb"},
    {"other_quote_inside_string", "\"it's\" 'say \"hi\"'", "STRING:it's STRING:say \"hi\""},
    {"unterminated_string_runs_to_end", "x = \"abc", "ID:x '=' STRING:abc"},
    {"backslash_at_the_very_end", "\"abc\\", "STRING:abc"},
    {"control_character_and_high_byte", "\f\xE9", "?[12] ?[-23]"},
    {"text_after_nul_is_ignored", std::string("a b\0c d", 7), "ID:a ID:b"},
    // A '/' divides after an operand and starts a pattern elsewhere; a
    // pattern's text is the pattern, '/', its flags.
    {"division_after_names", "a / b / c", "ID:a '/' ID:b '/' ID:c"},
    {"division_after_numbers_and_strings", "4 / 2 /x; 'a' / 1 /y", "INT:4 '/' INT:2 '/' ID:x ';' STRING:a '/' INT:1 '/' ID:y"},
    {"division_after_parenthesis", "(a) / b / c", "'(' ID:a ')' '/' ID:b '/' ID:c"},
    {"division_after_index", "a[0] / b /c", "ID:a '[' INT:0 ']' '/' ID:b '/' ID:c"},
    {"division_after_postfix", "a++ / 2 / 1", "ID:a ++ '/' INT:2 '/' INT:1"},
    {"division_after_this", "this / 2 / x", "ID:this '/' INT:2 '/' ID:x"},
    {"division_after_object_literal", "x = {} / 2 / 1", "ID:x '=' '{' '}' '/' INT:2 '/' INT:1"},
    {"division_assign", "a /= 2", "ID:a /= INT:2"},
    {"pattern_after_assign", "x = /a+b/gi", "ID:x '=' REGEXP:a+b/gi"},
    {"pattern_at_the_start", "/x/.test(s)", "REGEXP:x/ '.' ID:test '(' ID:s ')'"},
    {"pattern_as_argument", "f(/x/, /y/m)", "ID:f '(' REGEXP:x/ ',' REGEXP:y/m ')'"},
    {"pattern_after_operators", "[/a/, !/b/, c && /d/, e ? /f/ : /g/]",
     "'[' REGEXP:a/ ',' '!' REGEXP:b/ ',' ID:c && REGEXP:d/ ',' ID:e '?' REGEXP:f/ ':' REGEXP:g/ ']'"},
    {"pattern_after_words", "return /r/; typeof /t/; x instanceof /i/",
     "return REGEXP:r/ ';' ID:typeof REGEXP:t/ ';' ID:x ID:instanceof REGEXP:i/"},
    {"pattern_after_statement", "a; /x/.test(b)", "ID:a ';' REGEXP:x/ '.' ID:test '(' ID:b ')'"},
    {"pattern_after_condition", "if (a) /x/.test(s)", "if '(' ID:a ')' REGEXP:x/ '.' ID:test '(' ID:s ')'"},
    {"pattern_after_block", "if (a) {} /x/.test(s)", "if '(' ID:a ')' '{' '}' REGEXP:x/ '.' ID:test '(' ID:s ')'"},
    {"pattern_after_else", "else /x/", "else REGEXP:x/"},
    {"slash_inside_class", "x = /[/]+/", "ID:x '=' REGEXP:[/]+/"},
    {"escaped_slash", "x = /a\\/b/", "ID:x '=' REGEXP:a\\/b/"},
    {"escaped_bracket_ends_no_class", "x = /\\[/", "ID:x '=' REGEXP:\\[/"},
    {"pattern_starting_with_equals", "x = /=/", "ID:x '=' REGEXP:=/"},
    {"unclosed_pattern_is_a_slash", "x = /ab\n/", "ID:x '=' '/' ID:ab '/'"},
    {"pattern_in_unclosed_class", "x = /[/", "ID:x '=' '/' '[' '/'"},
};

class TokenTable : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTable, ScansTokens)
{
    EXPECT_EQ(GetParam().expected, tokens(GetParam().text));
}

// Each test is named after its row, so the row names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenTable, testing::ValuesIn(tokenCases),
                         [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(Tokenizer, TokenNames)
{
    const std::pair<int, const char*> names[] = {
        {TOK_END, "EOF"}, {TOK_IDENT, "ID"}, {TOK_INT, "INT"}, {TOK_FLOAT, "FLOAT"}, {TOK_STRING, "STRING"},
        {TOK_OR_ASSIGN, "|="}, {TOK_OR_OR, "||"}, {TOK_XOR_ASSIGN, "^="}, {TOK_KW_NEW, "new"}, {';', "';'"},
        {12, "?[12]"}, {-23, "?[-23]"}, {127, "'\x7f'"}, {128, "?[128]"}, {294, ">>>"}, {TOK_REGEXP, "REGEXP"},
        {TOK_LAST_NAMED + 1, "?[302]"},
    };
    for (const auto& n : names)
        EXPECT_EQ(n.second, CScriptTokenizer::tokenName(n.first)) << n.first;
}

TEST(Tokenizer, PositionsCountLinesFromTheWholeText)
{
    // The line feed is at index 2, so the second line starts at index 3 with column 0, and
    // position 1000 gives 1000 - 3 = 997. On the first line columns start at 1, which puts index 1
    // at column 2.
    CScriptTokenizer t("ab\ncd");
    EXPECT_EQ("(line: 1, col: 2)", t.describePosition(1));  // 'b'
    EXPECT_EQ("(line: 2, col: 0)", t.describePosition(3));  // 'c'
    EXPECT_EQ("(line: 1, col: 1)", t.describePosition(0));
    EXPECT_EQ("(line: 2, col: 997)", t.describePosition(1000));  // past the end still counts columns
}

// Each token keeps where its first and last character stand; the end of
// the text is a token of its own, just past the last character.
TEST(Tokenizer, TokenPositions)
{
    std::shared_ptr<const TokenList> list = cutTokens("  abc = 12");
    // Both positions are inclusive: abc covers 2 to 4. The end token covers nothing, so it starts
    // at the text's length, 10, and its last position lies one before that.
    const std::vector<std::pair<int, int>> expected = {{2, 4}, {6, 6}, {8, 9}, {10, 9}};
    ASSERT_EQ(expected.size(), list->tokens.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(expected[i].first, list->tokens[i].startPos) << i;
        EXPECT_EQ(expected[i].second, list->tokens[i].endPos) << i;
    }
    EXPECT_EQ(TOK_END, list->tokens.back().kind);
}

TEST(Tokenizer, MismatchErrorNamesBothKindsPositionAndText)
{
    CScriptTokenizer t("x = 5 y");
    // The kind found comes first, then the kind wanted, then the index where it stands: y is at
    // index 6, reported as column 7.
    EXPECT_EQ("Got ID expected ';' at (line: 1, col: 7) in 'x = 5 y'", t.mismatch(TOK_IDENT, ';', 6));
}

TEST(Tokenizer, NumberLiteralsAreConvertedWhenCut)
{
    std::shared_ptr<const TokenList> list = cutTokens("0x1F 010 1.5e2 99999999999");
    // Numbers are stored as doubles whatever their notation: 0x1F is 31, octal 010 is 8 and 1.5e2
    // is 150. An integer literal too large for an int is clamped to 2147483647.
    const double expected[] = {31, 8, 150, 2147483647};
    ASSERT_EQ(4u, list->numbers.size());
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(expected[i], list->numbers[size_t(list->tokens[i].textIndex)]) << i;
}

TEST(Tokenizer, RandomBytesNeverStopTheScanner)
{
    // The fixed start value and the generator written out here give the same bytes in every run,
    // so a failure can be repeated.
    unsigned state = 12345;
    for (int round = 0; round < 200; round++) {
        std::string text;
        for (int i = 0; i < 300; i++) {
            state = state * 1103515245u + 12345u;
            // The byte comes from bits 16 to 23, because the low bits of such a generator repeat
            // after short periods.
            text += static_cast<char>((state >> 16) & 0xFF);
        }
        std::shared_ptr<const TokenList> list = cutTokens(text);
        ASSERT_FALSE(list->tokens.empty());
        EXPECT_EQ(TOK_END, list->tokens.back().kind);
        // Each token before the end takes at least one character, so 300 bytes give at most 300
        // tokens and the end token.
        EXPECT_LE(list->tokens.size(), text.size() + 1);
    }
}

} // namespace

} // namespace veltscript
