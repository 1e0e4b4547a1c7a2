#include "client/InputView.h"
#include "client/TextColumns.h"

#include <gtest/gtest.h>

namespace {

// The digit at index i is (i + 1) % 10, so digits(12) is "123456789012" and a tail cut one place
// off shows at once.
std::string digits(size_t count)
{
    std::string text;
    for (size_t i = 1; i <= count; ++i)
        text += static_cast<char>('0' + i % 10);
    return text;
}

std::string repeated(const std::string& text, size_t count)
{
    std::string result;
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

const std::string Han = "\xE6\xBC\xA2"; // two columns

TEST(InputLine, ShowsTheLineAroundTheCursor)
{
    const std::string hundred = digits(100);
    const std::string prompt75(75, 'p');
    const size_t End = std::string::npos;
    struct {
        const char* name;
        std::string prompt;
        std::string input;
        size_t cursor; // End: after the input
        size_t width;
        std::string row;
        size_t cursorColumn;
    } const cases[] = {
        { "empty", ":", "", End, 80, ":", 1 },
        { "fits", ":", "hello", End, 80, ":hello", 6 },
        { "cursor inside a line that fits", ":", "hello", 2, 80, ":hello", 3 },
        { "79 columns fit, the cursor in the last", ":", digits(78), End, 80, ":" + digits(78), 79 },
        { "80 columns: the mark and the end, the last character in view", ":", digits(79), End, 80,
          ":(...)" + digits(79).substr(6), 79 },
        { "100 typed: prompt, mark and the last 73", ":", hundred, End, 80, ":(...)" + hundred.substr(27), 79 },
        { "cursor at the start of a long line: its start and a mark", ":", hundred, 0, 80,
          ":" + hundred.substr(0, 73) + "(...)", 1 },
        { "cursor well inside the start", ":", hundred, 50, 80, ":" + hundred.substr(0, 73) + "(...)", 51 },
        { "cursor near the right edge: scrolled to keep 11 after it", ":", hundred, 70, 80,
          ":(...)" + hundred.substr(14, 68) + "(...)", 62 },
        { "prompt of 75 scrolls with the input", prompt75, "abcdefg", End, 80,
          "(...)" + std::string(67, 'p') + "abcdefg", 79 },
        { "prompt longer than 75", std::string(78, 'p'), "abc", End, 80,
          "(...)" + std::string(71, 'p') + "abc", 79 },
        { "prompt of 50, cursor at the input's start", std::string(50, 'p'), hundred, 0, 80,
          std::string(50, 'p') + hundred.substr(0, 24) + "(...)", 50 },
        { "40 columns", ":", digits(50), End, 40, ":(...)" + digits(50).substr(17), 39 },
        { "200 columns fit 150", ":", digits(150), End, 200, ":" + digits(150), 151 },
        { "200 columns overflow", ":", digits(250), End, 200, ":(...)" + digits(250).substr(57), 199 },
        { "two-byte characters count one column", ":", "\xC3\xA4\xC3\xB6", End, 4, ":\xC3\xA4\xC3\xB6", 3 },
        { "cursor after a two-byte character", ":", "\xC3\xA4\xC3\xB6", 2, 4, ":\xC3\xA4\xC3\xB6", 2 },
        { "wide characters count two", ":", repeated(Han, 10), End, 22, ":" + repeated(Han, 10), 21 },
        { "cursor between wide characters", ":", repeated(Han, 10), 9, 22, ":" + repeated(Han, 10), 7 },
        { "tail of wide characters, none cut in half", ":", repeated(Han, 15), End, 30,
          ":(...)" + repeated(Han, 11), 28 },
        { "tail of wide characters that fills the row", ":", repeated(Han, 15), End, 31,
          ":(...)" + repeated(Han, 12), 30 },
        { "no room for marks on a narrow terminal", ":", digits(30), End, 12, ":" + digits(30).substr(20), 11 },
        { "a terminal one column wide", ":", "abc", End, 1, "", 0 },
    };
    for (const auto& c : cases) {
        InputView view;
        InputRow row = view.layout(c.prompt, c.input, c.cursor == End ? c.input.size() : c.cursor, c.width);
        EXPECT_EQ(row.text, c.row) << c.name;
        EXPECT_EQ(row.cursorColumn, c.cursorColumn) << c.name;
        EXPECT_LE(textColumns(row.text), c.width > 0 ? c.width - 1 : 0) << c.name;
    }
}

// A cursor walked over a long line from its end to its start and back: the
// character under the cursor is always the one in view at its column, with
// at least the margin of characters on each side that is cut, and the view
// holds still while the cursor moves inside it.
TEST(InputLine, TheViewFollowsTheCursorAndHoldsStillInside)
{
    const std::string text = digits(200);
    const size_t margin = 11; // a sixth of the 68 columns between the marks at width 80
    InputView view;
    std::string lastRow;
    size_t moves = 0;
    auto check = [&](size_t cursor) {
        InputRow row = view.layout(":", text, cursor, 80);
        ASSERT_LE(row.text.size(), 79u) << cursor;
        if (cursor < text.size()) {
            EXPECT_EQ(row.text[row.cursorColumn], text[cursor]) << cursor << ": " << row.text;
        }
        bool cutLeft = row.text.compare(1, 5, "(...)") == 0;
        bool cutRight = row.text.size() > 5 && row.text.compare(row.text.size() - 5, 5, "(...)") == 0;
        if (cutLeft) {
            EXPECT_GE(row.cursorColumn, 6 + margin) << cursor << ": " << row.text;
        }
        if (cutRight) {
            EXPECT_GE(row.text.size() - 5, row.cursorColumn + 1 + margin) << cursor << ": " << row.text;
        }
        if (row.text != lastRow)
            ++moves;
        lastRow = row.text;
    };
    for (size_t cursor = text.size() + 1; cursor-- > 0;)
        check(cursor);
    for (size_t cursor = 0; cursor <= text.size(); ++cursor)
        check(cursor);
    // One step of the view per cursor step only near the edges: from the
    // end back to the start the view first holds for 62 steps, and it
    // holds again over the middle on the way back.
    EXPECT_LT(moves, 2 * text.size() - 100);

    InputView fresh;
    const std::string atEnd = fresh.layout(":", text, text.size(), 80).text;
    for (size_t cursor = text.size(); cursor >= 138; --cursor)
        EXPECT_EQ(fresh.layout(":", text, cursor, 80).text, atEnd) << cursor;
    EXPECT_NE(fresh.layout(":", text, 137, 80).text, atEnd);
}

TEST(InputLine, ALineThatShrinksOrWidensShowsAsMuchAsFits)
{
    InputView view;
    const std::string text = digits(100);
    view.layout(":", text, 100, 80);
    // Backspace at the end: the view keeps ending at the end.
    EXPECT_EQ(view.layout(":", text.substr(0, 90), 90, 80).text, ":(...)" + text.substr(17, 73));
    // Wide enough again: the whole line.
    EXPECT_EQ(view.layout(":", text.substr(0, 90), 90, 120).text, ":" + text.substr(0, 90));
    // Emptied after Enter.
    EXPECT_EQ(view.layout(":", "", 0, 80).text, ":");
}

} // namespace
