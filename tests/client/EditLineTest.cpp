/*
 * Checks how a line being typed changes under editing keys, both as text and as the cursor's
 * offset in bytes. The table of cases goes through typed(), which turns raw terminal bytes into
 * keys with a KeyDecoder and applies them to a fresh EditLine, so decoding and editing are tested
 * together. The other tests look at what apply() reports back to its caller, and at replacing,
 * setting and taking whole pieces of text.
 */
#include "client/EditLine.h"

#include <gtest/gtest.h>

namespace {

// The line after typing bytes as a terminal sends them.
EditLine typed(const std::string& bytes)
{
    platform::KeyDecoder decoder;
    decoder.feed(bytes.data(), bytes.size());
    EditLine line;
    // The decoder gives None once the bytes are used up, which ends the loop. The result of
    // apply() is dropped here, so a key it does not take, such as Up, just leaves the line as it
    // was.
    for (platform::Key key = decoder.next(true); key.kind != platform::KeyKind::None; key = decoder.next(true))
        line.apply(key);
    return line;
}

const std::string Left = "\x1b[D";
const std::string Right = "\x1b[C";
const std::string Home = "\x1b[H";
const std::string End = "\x1b[F";
const std::string Delete = "\x1b[3~";
const std::string CtrlLeft = "\x1b[1;5D";
const std::string CtrlRight = "\x1b[1;5C";
// The literal is in two parts because a hex escape takes in every hex digit that follows: written
// as one, the b would become part of the escape. The f below is split for the same reason.
const std::string AltB = "\x1b" "b";
const std::string AltF = "\x1b" "f";
const std::string AltBackspace = "\x1b\x7f";
const std::string Backspace = "\x7f";
const std::string CtrlA = "\x01";
const std::string CtrlE = "\x05";
const std::string CtrlK = "\x0b";
const std::string CtrlU = "\x15";
const std::string CtrlW = "\x17";
const std::string AUmlaut = "\xC3\xA4";
// Three bytes, against two for AUmlaut, so a step or a deletion that went byte by byte would show
// in the expected text and cursor.
const std::string Han = "\xE6\xBC\xA2";

TEST(EditLine, EditsAtTheCursor)
{
    struct {
        const char* name;
        std::string keys;
        std::string line;
        // Counted in bytes, not characters: "aX", Han and "Y" before the cursor make 2 + 3 + 1 =
        // 6. It has to stay on a character boundary even when an edit joins two stray bytes: with
        // x gone from between C8 and 84 the offset would be 1, inside the new character, so 0 is
        // expected.
        size_t cursor;
    } const cases[] = {
        { "typing adds at the end", "abc", "abc", 3 },
        { "Left, then typing inserts", "abc" + Left + "X", "abXc", 3 },
        { "Left at the start stays", "a" + Left + Left + "X", "Xa", 1 },
        { "Right at the end stays", "ab" + Right, "ab", 2 },
        { "Left and Right step over a whole character", "a" + Han + AUmlaut + Left + Left + "X" + Right + "Y",
          "aX" + Han + "Y" + AUmlaut, 6 },
        { "Home and End", "bc" + Home + "a" + End + "d", "abcd", 4 },
        { "application-mode Home and End", "bc\x1bOHa\x1bOFd", "abcd", 4 },
        { "Home and End as function keys", "bc\x1b[1~a\x1b[4~d\x1b[7~0\x1b[8~e", "0abcde", 6 },
        { "Ctrl-A and Ctrl-E", "bc" + CtrlA + "a" + CtrlE + "d", "abcd", 4 },
        { "Delete takes the character at the cursor", "abc" + Home + Delete, "bc", 0 },
        { "Delete takes a whole character", "a" + Han + "b" + Home + Right + Delete, "ab", 1 },
        { "Delete at the end changes nothing", "abc" + Delete, "abc", 3 },
        { "Backspace inside the line", "abc" + Left + Backspace, "ac", 1 },
        { "Backspace takes a whole character", "x" + AUmlaut + "y" + Left + Backspace, "xy", 1 },
        { "Backspace at the start changes nothing", "ab" + Home + Backspace, "ab", 0 },
        { "Ctrl-U takes everything before the cursor", "foo bar" + Left + Left + CtrlU, "ar", 0 },
        { "Ctrl-K takes everything from the cursor", "foo bar" + Home + Right + CtrlK, "f", 1 },
        { "Ctrl-W takes the word before and its spaces", "foo bar  " + CtrlW, "foo ", 4 },
        { "Ctrl-W inside a word takes its start", "foo bar" + Left + Left + CtrlW, "foo ar", 4 },
        { "Ctrl-W takes UTF-8 words whole", "a " + Han + AUmlaut + CtrlW, "a ", 2 },
        { "Ctrl-W at the start changes nothing", "ab" + Home + CtrlW, "ab", 0 },
        { "Alt-Backspace as Ctrl-W", "foo bar" + AltBackspace, "foo ", 4 },
        { "Alt-B to the start of words", "one two  three" + AltB + "1" + AltB + AltB + "2", "one 2two  1three", 5 },
        { "Alt-F to the end of words", "one two three" + Home + AltF + "1" + AltF + "2", "one1 two2 three", 9 },
        { "Ctrl-Left and Ctrl-Right", "one two" + CtrlLeft + CtrlLeft + "x" + CtrlRight + "y", "xoney two", 5 },
        { "Alt-Left and Alt-Right move by words too", "one two\x1b[1;3Dx\x1b[1;3Cy", "one xtwoy", 9 },
        { "rxvt's Ctrl-Left", "one two\x1bOdx", "one xtwo", 5 },
        { "Shift-Left is a plain Left", "ab\x1b[1;2Dx", "axb", 2 },
        { "a UTF-8 character typed inside the line", "ab" + Left + Han, "a" + Han + "b", 4 },
        { "a lead byte typed before a continuation byte joins it", "\x84" + Home + "\xc8", "\xc8\x84", 2 },
        { "Backspace joining two bytes into one character: the cursor before it", "\xc8x\x84" + Left + Backspace,
          "\xc8\x84", 0 },
        { "Delete joining two bytes into one character", "\xc8x\x84" + Left + Left + Delete, "\xc8\x84", 0 },
        { "Up, Down and function keys are not edits", "ab\x1b[A\x1b[B\x1b[15~", "ab", 2 },
        { "Escape then other letters: the letters", "a\x1bxb", "axb", 3 },
        { "other control bytes go in as bytes", "a\x02", "a\x02", 2 },
    };
    for (const auto& c : cases) {
        EditLine line = typed(c.keys);
        EXPECT_EQ(line.text(), c.line) << c.name;
        EXPECT_EQ(line.cursor(), c.cursor) << c.name;
    }
}

// The result of apply() says whether the key belongs to editing, not whether the line changed:
// Backspace and Left give true on an empty line. The text must still be empty at the end, so the
// refused Enter and Escape were not inserted as bytes either.
TEST(EditLine, LeavesEnterEscapeAndHistoryKeysToTheCaller)
{
    EditLine line;
    EXPECT_FALSE(line.apply({ platform::KeyKind::Byte, platform::KeyEnter }));
    EXPECT_FALSE(line.apply({ platform::KeyKind::Byte, platform::KeyEscape }));
    EXPECT_FALSE(line.apply({ platform::KeyKind::NoCharacter, 0, platform::NamedKey::Up }));
    EXPECT_FALSE(line.apply({ platform::KeyKind::NoCharacter, 0, platform::NamedKey::Other }));
    EXPECT_TRUE(line.apply({ platform::KeyKind::Byte, platform::KeyBackspace }));
    EXPECT_TRUE(line.apply({ platform::KeyKind::NoCharacter, 0, platform::NamedKey::Left }));
    EXPECT_EQ(line.text(), "");
}

TEST(EditLine, CompletionReplacesTheTextBeforeTheCursor)
{
    // Five steps left from offset 10 put the cursor at 5, right after "hi al".
    EditLine line = typed("hi al, bye" + Left + Left + Left + Left + Left);
    ASSERT_EQ(line.beforeCursor(), "hi al");
    line.replaceBeforeCursor("hi Alice");
    EXPECT_EQ(line.text(), "hi Alice, bye");
    // The cursor follows the replacement's length, 8 bytes, and ", bye" behind it is kept.
    EXPECT_EQ(line.cursor(), 8u);
    line.set("recalled");
    EXPECT_EQ(line.cursor(), 8u);
    // Taking the line hands out its text and leaves it empty with the cursor at 0, ready for the
    // next one.
    EXPECT_EQ(line.take(), "recalled");
    EXPECT_EQ(line.text(), "");
    EXPECT_EQ(line.cursor(), 0u);
}

} // namespace
