/*
 * Feeds raw terminal bytes to a KeyDecoder and checks the keys that next hands back. The table of
 * whole inputs goes through decodeAll, which turns the keys into text so that each case is one
 * string comparison. The other two tests drive a decoder by hand, because what they check is the
 * state it keeps from one feed to the next.
 */
#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Key;
using platform::KeyDecoder;
using platform::KeyKind;

// Keys as text: a byte key as itself, Backspace as <BS>, Enter as <CR>,
// Escape as <ESC>, a key without a character as <K> (Up and Down as <U>
// and <D>).
std::string decodeAll(const std::string& bytes, bool inputComplete = true)
{
    KeyDecoder decoder;
    decoder.feed(bytes.data(), bytes.size());
    std::string keys;
    for (;;) {
        // With inputComplete true an unfinished sequence at the end comes out as a key; with false
        // next answers None and keeps the bytes.
        Key key = decoder.next(inputComplete);
        if (key.kind == KeyKind::None)
            return keys;
        // Up and Down are NoCharacter keys too, so they are picked out before the general case,
        // which would turn them into <K>.
        if (key.kind == KeyKind::NoCharacter && key.name == platform::NamedKey::Up)
            keys += "<U>";
        else if (key.kind == KeyKind::NoCharacter && key.name == platform::NamedKey::Down)
            keys += "<D>";
        else if (key.kind == KeyKind::NoCharacter)
            keys += "<K>";
        else if (key.code == platform::KeyBackspace)
            keys += "<BS>";
        else if (key.code == platform::KeyEnter)
            keys += "<CR>";
        else if (key.code == platform::KeyEscape)
            keys += "<ESC>";
        else
            keys += static_cast<char>(key.code);
    }
}

TEST(KeyDecoder, MapsTerminalBytesToKeys)
{
    struct {
        const char* name;
        // A std::string rather than a C string, since the NUL case is one byte long and would
        // otherwise read as empty.
        std::string bytes;
        std::string keys;
    } const cases[] = {
        { "plain text", "ab c", "ab c" },
        { "DEL is Backspace", "a\x7f", "a<BS>" },
        { "BS is Backspace", "a\x08", "a<BS>" },
        { "CR is Enter", "quit\r", "quit<CR>" },
        { "LF is Enter", "quit\n", "quit<CR>" },
        { "CR LF is one Enter", "a\r\nb\r\n", "a<CR>b<CR>" },
        { "LF LF is two Enters", "\n\n", "<CR><CR>" },
        { "CR CR is two Enters", "\r\r", "<CR><CR>" },
        { "arrow keys", "\x1b[A\x1b[B\x1b[C\x1b[D", "<U><D><K><K>" },
        { "application arrows", "\x1bOAx\x1bOB\x1bOC", "<U>x<D><K>" },
        { "Up with a modifier is another key", "\x1b[1;5A", "<K>" },
        { "function keys with parameters", "\x1b[15~\x1b[1;5C", "<K><K>" },
        { "lone Escape at the end", "a\x1b", "a<ESC>" },
        { "Escape then a letter", "\x1bx", "<ESC>x" },
        { "tab and control bytes stay bytes", "\t\x01", "\t\x01" },
        { "high bytes stay bytes", "\xe9", "\xe9" },
        { "cut sequence taken whole at end of input", "\x1b[1;", "<K>" },
        { "NUL is a byte", std::string("\0", 1), std::string("\0", 1) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, WaitsForTheRestOfASplitSequence)
{
    KeyDecoder decoder;
    decoder.feed("\x1b[", 2);
    EXPECT_EQ(decoder.next(false).kind, KeyKind::None);
    EXPECT_TRUE(decoder.hasPending());
    decoder.feed("A", 1);
    EXPECT_EQ(decoder.next(false).kind, KeyKind::NoCharacter);
    EXPECT_FALSE(decoder.hasPending());
}

// A CR gives its Enter at once, without waiting to see whether an LF follows, so the decoder has
// to remember it into the next feed. Here \r and then \nx make one Enter and an x; a forgotten CR
// would make a second Enter.
TEST(KeyDecoder, LineFeedAfterCarriageReturnAcrossFeeds)
{
    KeyDecoder decoder;
    decoder.feed("\r", 1);
    EXPECT_EQ(decoder.next(false).code, platform::KeyEnter);
    decoder.feed("\nx", 2);
    Key key = decoder.next(false);
    EXPECT_EQ(key.kind, KeyKind::Byte);
    EXPECT_EQ(key.code, 'x');
}

} // namespace
