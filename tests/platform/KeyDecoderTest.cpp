/*
 * Feeds terminal bytes to a KeyDecoder and checks the keys that come out, mostly by turning each
 * key into text so that a whole run compares as one string. Bytes go in through feed, and next is
 * called until it yields the kind None. The flag given to next decides what happens to an
 * unfinished sequence: held back while more input may come, or turned into a key once the input is
 * complete. A table covers whole inputs, and the later tests keep one decoder across several feeds
 * to check what it remembers between them.
 */
#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Key;
using platform::KeyDecoder;
using platform::KeyKind;

// Keys as text: a byte key as itself, Backspace as <BS>, Enter as <CR>,
// Escape as <ESC>, Escape with a byte as <M-x> (<M-BS> for Backspace), a
// key without a character by its name (<U>, <D>, <L>, <R>, <Home>, <End>,
// <Del>, <WL>, <WR>) or as <K>.
std::string nameOf(platform::NamedKey name)
{
    // No default label, so a compiler that warns about unhandled enumerators can point out a new
    // NamedKey that has no text here.
    switch (name) {
    case platform::NamedKey::Up:
        return "<U>";
    case platform::NamedKey::Down:
        return "<D>";
    case platform::NamedKey::Left:
        return "<L>";
    case platform::NamedKey::Right:
        return "<R>";
    case platform::NamedKey::Home:
        return "<Home>";
    case platform::NamedKey::End:
        return "<End>";
    case platform::NamedKey::Delete:
        return "<Del>";
    case platform::NamedKey::WordLeft:
        return "<WL>";
    case platform::NamedKey::WordRight:
        return "<WR>";
    case platform::NamedKey::Other:
        break;
    }
    return "<K>";
}

std::string byteName(unsigned char code)
{
    if (code == platform::KeyBackspace)
        return "<BS>";
    if (code == platform::KeyEnter)
        return "<CR>";
    if (code == platform::KeyEscape)
        return "<ESC>";
    // Built by length, so a NUL byte gives a string of one character rather than an empty one.
    return std::string(1, static_cast<char>(code));
}

std::string keyText(const Key& key)
{
    if (key.kind == KeyKind::NoCharacter)
        return nameOf(key.name);
    // Backspace is spelled out because byteName would put its own brackets inside, giving
    // <M-<BS>>.
    if (key.kind == KeyKind::EscapedByte)
        return key.code == platform::KeyBackspace ? "<M-BS>" : "<M-" + byteName(key.code) + ">";
    return byteName(key.code);
}

// With inputComplete left true, a cut "\x1b[1;" comes out as <K> and a last Escape as <ESC>; with
// false such a tail stays in the decoder and is missing from the result.
std::string decodeAll(const std::string& bytes, bool inputComplete = true)
{
    KeyDecoder decoder;
    decoder.feed(bytes.data(), bytes.size());
    std::string keys;
    for (Key key = decoder.next(inputComplete); key.kind != KeyKind::None; key = decoder.next(inputComplete))
        keys += keyText(key);
    return keys;
}

TEST(KeyDecoder, MapsTerminalBytesToKeys)
{
    // The bytes and keys are std::string so that the NUL row can carry its length; a plain pointer
    // would end at that byte.
    struct {
        const char* name;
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
        { "arrow keys", "\x1b[A\x1b[B\x1b[C\x1b[D", "<U><D><R><L>" },
        { "application arrows", "\x1bOAx\x1bOB\x1bOC\x1bOD", "<U>x<D><R><L>" },
        { "Up with a modifier is another key", "\x1b[1;5A", "<K>" },
        { "function keys with parameters", "\x1b[15~\x1b[1;5C", "<K><WR>" },
        { "Home and End, xterm and application mode", "\x1b[H\x1b[F\x1bOH\x1bOF", "<Home><End><Home><End>" },
        { "Home, End and Delete as function keys (tmux, screen, rxvt)", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[3~",
          "<Home><End><Home><End><Del>" },
        { "modified Home, End and Delete", "\x1b[1;5H\x1b[1;2F\x1b[3;5~", "<Home><End><Del>" },
        { "Ctrl and Alt with Left and Right move by words", "\x1b[1;5D\x1b[1;5C\x1b[1;3D\x1b[1;7C",
          "<WL><WR><WL><WR>" },
        { "Shift with Left and Right is plain", "\x1b[1;2D\x1b[1;2C", "<L><R>" },
        { "rxvt's Ctrl-Left and Ctrl-Right", "\x1bOd\x1bOc", "<WL><WR>" },
        { "Alt-B, Alt-F and Alt-Backspace", "\x1b" "b\x1b" "f\x1b\x7f\x1b\x08", "<M-b><M-f><M-BS><M-BS>" },
        { "a modifier the decoder does not know", "\x1b[1;:5D\x1b[2;5D\x1b[1;99999D", "<K><K><K>" },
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
    // False means more may follow, so the two bytes are kept and None here means "not yet", which
    // hasPending tells apart from "nothing left".
    EXPECT_EQ(decoder.next(false).kind, KeyKind::None);
    EXPECT_TRUE(decoder.hasPending());
    decoder.feed("A", 1);
    EXPECT_EQ(decoder.next(false).kind, KeyKind::NoCharacter);
    EXPECT_FALSE(decoder.hasPending());
}

// A terminal's bytes may arrive in any pieces: every sequence is the same
// key wherever a read cuts it.
TEST(KeyDecoder, ASequenceCutAnywhereIsTheSameKey)
{
    // The literal "\x1b" "b" is in two pieces because b is a hex digit and would otherwise be read
    // as part of the escape.
    const char* const sequences[] = { "\x1b[D", "\x1bOH", "\x1b[3~", "\x1b[1;5C", "\x1b" "b", "\x1b\x7f", "\x1b[8~" };
    for (const std::string sequence : sequences) {
        // The expected text comes from the decoder itself, so this test proves only that cuts
        // change nothing; the table above has each of these sequences with its right key.
        const std::string whole = decodeAll(sequence);
        for (size_t cut = 1; cut < sequence.size(); ++cut) {
            KeyDecoder decoder;
            decoder.feed(sequence.data(), cut);
            // A cut at 1 leaves a lone Escape, which must not be given out as <ESC> yet.
            EXPECT_EQ(decoder.next(false).kind, KeyKind::None) << whole << " cut at " << cut;
            decoder.feed(sequence.data() + cut, sequence.size() - cut);
            EXPECT_EQ(keyText(decoder.next(false)), whole) << " cut at " << cut;
            EXPECT_FALSE(decoder.hasPending());
        }
    }
}

TEST(KeyDecoder, LineFeedAfterCarriageReturnAcrossFeeds)
{
    KeyDecoder decoder;
    decoder.feed("\r", 1);
    // Enter is given at once, without waiting to see whether a line feed follows.
    EXPECT_EQ(decoder.next(false).code, platform::KeyEnter);
    decoder.feed("\nx", 2);
    // The decoder has to remember the carriage return from the earlier feed: this one call passes
    // over the line feed and returns x, not a second Enter or None.
    Key key = decoder.next(false);
    EXPECT_EQ(key.kind, KeyKind::Byte);
    EXPECT_EQ(key.code, 'x');
}

} // namespace
