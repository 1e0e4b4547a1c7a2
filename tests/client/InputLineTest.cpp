/*
 * Checks how inputLineText fits a prompt and the typed text into one terminal row. Text that fits
 * is returned whole; otherwise the prompt stays, "(...)" follows, and the end of the input fills
 * the columns left. The first two tests use the default width of 80 with one-column characters,
 * the last passes other widths and multi-byte text. Expected rows are cut from generated input, so
 * each substr offset is the number of bytes dropped from its front.
 */
#include "client/ConsoleScreen.h"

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

TEST(InputLine, FollowsTheWidthRule)
{
    const std::string hundred = digits(100);
    const std::string prompt75(75, 'p');
    struct {
        const char* name;
        std::string prompt;
        std::string input;
        bool masked;
        std::string line;
    } const cases[] = {
        { "empty", ":", "", false, ":" },
        { "fits", ":", "hello", false, ":hello" },
        { "exactly 80", ":", digits(79), false, ":" + digits(79) },
        { "100 typed: prompt, ellipsis, characters 27 to 99... shown up to 80",
          ":", hundred, false, ":(...)" + hundred.substr(26) },
        { "prompt of 75", prompt75, "abcdefg", false, prompt75 + "(...)" },
        { "prompt longer than 75", std::string(78, 'p'), "abc", false,
          "(...)" + (std::string(78, 'p') + "abc").substr(6) },
        { "masked", "[Password] ", "secret", true, "[Password] ******" },
        { "masked overflowing", ":", std::string(90, 'x'), true, ":(...)" + std::string(74, '*') },
    };
    // With 100 typed, 80 - 1 - 5 leaves 74 columns, hence substr(26). A prompt of 75 plus the
    // ellipsis already makes 80, so no input shows. With a longer prompt the joined text is cut
    // instead: 78 + 3 is 81, and 5 + 75 is 80.
    for (const auto& c : cases)
        EXPECT_EQ(inputLineText(c.prompt, c.input, c.masked), c.line) << c.name;
}

TEST(InputLine, WrittenRowNeverPassesColumn79)
{
    // The row built is 80 long; the screen writes only its first 79 bytes,
    // so with ":" and 79 typed the row shows ":" and the first 78.
    std::string line = inputLineText(":", digits(79), false);
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line.substr(0, 79), ":" + digits(78));
    // The 100th character is not in the written part.
    std::string long_line = inputLineText(":", digits(100), false);
    // The prompt and ellipsis take 6 of the 79 bytes, leaving 73: characters 27 to 99.
    EXPECT_EQ(long_line.substr(0, 79), ":(...)" + digits(100).substr(26, 73));
}

TEST(InputLine, FollowsTheTerminalWidthInCharacters)
{
    // It is three bytes long, so the offsets below count 3 bytes for a character but 2 columns.
    const std::string han = "\xE6\xBC\xA2"; // two columns
    std::string tenHan;
    for (int i = 0; i < 10; ++i)
        tenHan += han;
    struct {
        const char* name;
        std::string prompt;
        std::string input;
        bool masked;
        size_t width;
        std::string line;
    } const cases[] = {
        { "40 columns", ":", digits(50), false, 40, ":(...)" + digits(50).substr(16) },
        { "200 columns fit 150", ":", digits(150), false, 200, ":" + digits(150) },
        { "200 columns overflow", ":", digits(250), false, 200, ":(...)" + digits(250).substr(56) },
        { "two-byte characters count one column", ":", "\xC3\xA4\xC3\xB6", false, 3, ":\xC3\xA4\xC3\xB6" },
        { "wide characters count two", ":", tenHan, false, 21, ":" + tenHan },
        { "tail of wide characters", ":", tenHan, false, 20, ":(...)" + tenHan.substr(3 * 3) },
        { "no wide character cut in half", ":", tenHan, false, 19, ":(...)" + tenHan.substr(4 * 3) },
        { "one * per character", "[Password] ", "\xC3\xA4" + han + "x", true, 80, "[Password] ***" },
    };
    // At width 20, 14 columns remain after ":(...)", room for 7 wide characters, so 3 are dropped.
    // At 19 the remaining 13 hold only 6, and one column stays unused.
    for (const auto& c : cases)
        EXPECT_EQ(inputLineText(c.prompt, c.input, c.masked, c.width), c.line) << c.name;
}

} // namespace
