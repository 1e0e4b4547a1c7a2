/*
 * Checks how text is made printable: control characters become caret notation, with M- in front
 * for the C1 range, while other bytes pass through unchanged. Each row goes through visibleText
 * and isVisibleText together, so the yes-or-no answer has to agree with the rewriting. A second
 * table checks cutShownLine, which shortens a long line at a character boundary and appends a
 * mark.
 */
#include "common/VisibleText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct VisibleCase {
    const char* name;
    std::string text;
    std::string shown;
};

TEST(VisibleText, ControlCharactersTakeCaretForm)
{
    // U+009B is C2 9B in UTF-8; less 0x80 it is ESC, hence M-^[. Its literal is split before "2J"
    // because \x would take the 2 as another hex digit.
    const std::vector<VisibleCase> cases = {
        { "plain text", "hello, world", "hello, world" },
        { "line feeds and tabs stay", "a\n\tb\n", "a\n\tb\n" },
        { "title, clear and colour", "\x1b]2;PWNED\x07\x1b[2J\x1b[31m", "^[]2;PWNED^G^[[2J^[[31m" },
        { "NUL, CR, backspace, unit separator", std::string("a\0b\rc\bd\x1f", 8), "a^@b^Mc^Hd^_" },
        { "DEL", "x\x7fy", "x^?y" },
        { "C1 controls in UTF-8", "\xc2\x80\xc2\x9b" "2J\xc2\x9f", "M-^@M-^[2JM-^_" },
        { "the characters right after C1 stay", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9" },
        { "UTF-8 stays", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80" },
        { "bytes of another encoding stay", "\xc0\xed\x9b\xff", "\xc0\xed\x9b\xff" },
        { "a lone 0xC2 at the end stays", "a\xc2", "a\xc2" },
    };
    for (const VisibleCase& row : cases) {
        EXPECT_EQ(visibleText(row.text), row.shown) << row.name;
        EXPECT_EQ(isVisibleText(row.text), row.text == row.shown) << row.name;
        // The rewritten text must itself count as visible.
        EXPECT_TRUE(isVisibleText(visibleText(row.text))) << row.name;
    }
}

struct CutCase {
    const char* name;
    std::string line;
    // Counts bytes of the line alone; the mark comes on top.
    size_t most;
    std::string shown;
};

TEST(VisibleText, LongLinesAreCutAtACharacterWithAMark)
{
    // With a limit of 5, the emoji at bytes 2 to 5 is dropped whole. Eight stray continuation
    // bytes with a limit of 4 leave one: the cut moves back three bytes, not to the start.
    const std::vector<CutCase> cases = {
        { "short enough", "abcdef", 6, "abcdef" },
        { "one byte too long", "abcdefg", 6, "abcdef(...)" },
        { "inside a two-byte character", "abcd\xc3\xa9xyz", 5, "abcd(...)" },
        { "inside a four-byte character", "ab\xf0\x9f\x98\x80z", 5, "ab(...)" },
        { "right after a character", "ab\xc3\xa9z", 4, "ab\xc3\xa9(...)" },
        { "stray continuation bytes", std::string(8, '\x80'), 4, "\x80(...)" },
    };
    for (const CutCase& row : cases)
        EXPECT_EQ(cutShownLine(row.line, row.most), row.shown) << row.name;
}

} // namespace
