/*
 * Checks three string helpers against literal inputs and exact results: printf-style formatting,
 * splitting on a delimiter and replacing in place. The last two run from tables whose rows include
 * empty text and delimiters or matches that touch.
 */
#include "common/StringUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatString, FormatsBeyondTheFirstBuffer)
{
    EXPECT_EQ(formatString("%s <%s> %d", "[12:00]", "bob", 7), "[12:00] <bob> 7");
    std::string big(100000, 'x');
    EXPECT_EQ(formatString("<%s>", big.c_str()), "<" + big + ">");
    // A null format gives an empty string.
    EXPECT_EQ(formatString(nullptr), "");
    EXPECT_EQ(formatString("%s", ""), "");
}

struct SplitCase {
    const char* text;
    const char* delimiter;
    std::vector<std::string> pieces;
};

// There is one piece more than there are delimiters, empty ones included. Matching goes from the
// left, so "a$$$b" splits at the first "$$" and leaves "$b".
TEST(SplitString, KeepsEveryPiece)
{
    const SplitCase cases[] = {
        { "a|b|c", "|", { "a", "b", "c" } },
        { "", "|", { "" } },
        { "|", "|", { "", "" } },
        { "||a", "|", { "", "", "a" } },
        { "a$$b$$", "$$", { "a", "b", "" } },
        { "a$$$b", "$$", { "a", "$b" } },
        { "abc", "x", { "abc" } },
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitString(c.text, c.delimiter), c.pieces) << c.text << " on " << c.delimiter;
}

TEST(ReplaceAll, NeverRescansInsertedText)
{
    struct {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } const cases[] = {
        { "a&b", "&", "&amp;", "a&amp;b" },
        { "&&", "&", "&amp;", "&amp;&amp;" },
        { "aaa", "a", "aa", "aaaaaa" },
        { "x&amp;#36;y", "&amp;", "&", "x&#36;y" },
        { "none", "z", "y", "none" },
        { "", "a", "b", "" },
    };
    for (const auto& c : cases) {
        // A copy is needed because replaceAll changes its argument.
        std::string text = c.text;
        replaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

} // namespace
