// Lock to key, and the escaping of chat bodies.

#include "hub/HubClient.h"
#include "tests/support/ScriptedHub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds a string from byte values up to 255. A NUL is added like any other byte, which a plain
// literal would not manage.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// Both texts are std::string so that they can hold NUL bytes; the name shows up when a row fails.
struct TextRow {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(LockToKey, KnownLocks)
{
    // Each key byte is a lock byte xor the one before it, with its two halves swapped. The first
    // is the first lock byte xor the last two xor 5. For "abc": 0x61^0x63^0x62^5 = 0x65, swapped
    // 0x56 = 86; 'b'^'a' = 3 gives 0x30 = 48; 'c'^'b' = 1 gives 0x10 = 16.
    const std::vector<TextRow> rows = {
        { "three letters", "abc", bytes({ 86, 48, 16 }) },
        { "equal bytes give zeros", "aaaa", "F/%DCN000%//%DCN000%//%DCN000%/" },
        // K[0] = 'a'^'a'^0^5 = 5, swapped 0x50.
        { "one byte reads the missing byte as 0", "a", "P" },
        { "empty lock gives an empty key", "", "" },
        // 0x05 xor 0x00 swaps to 0x50; 0x00 xor 0x05 swaps to 0x50 too.
        { "NUL bytes inside the lock", std::string("\0\x05", 2), "/%DCN000%/P" },
        { "escaped 0 and 5", bytes({ 0x50, 0x50, 0x00 }), "P/%DCN000%//%DCN005%/" },
        { "high bytes", bytes({ 0xFF, 0x00 }), bytes({ 'P', 0xFF }) },
    };
    for (const TextRow& row : rows)
        EXPECT_EQ(HubClient::lockToKey(row.input), row.expected) << row.name;
}

TEST(LockToKey, EscapesExactlyTheSixValues)
{
    // A lock whose key bytes K[i] = L[i]^L[i-1] take every value once: L[i] = L[i-1] ^ v,
    // v being the nibble-swapped wanted byte.
    std::string lock(1, 'x');
    for (int wanted = 0; wanted < 256; ++wanted) {
        // For 36 = 0x24 this gives 0x242, cut to 0x42 by the mask. The lock byte is the last one
        // xor 0x42, and the key's own swap brings 0x24 back.
        int swapped = ((wanted << 4) | (wanted >> 4)) & 0xFF;
        lock += static_cast<char>(static_cast<unsigned char>(lock.back()) ^ swapped);
    }
    std::string key = HubClient::lockToKey(lock);
    std::string expected;
    for (int value = 0; value < 256; ++value) {
        // Besides 0 and 5 these are '$', '`', '|' and '~'. Such a byte is written as its decimal
        // value in three digits, so 36 becomes "/%DCN036%/".
        bool escaped = value == 0 || value == 5 || value == 36 || value == 96 || value == 124 || value == 126;
        if (escaped) {
            char text[16];
            std::snprintf(text, sizeof text, "/%%DCN%03d%%/", value);
            expected += text;
        } else {
            expected += static_cast<char>(value);
        }
    }
    // After K[0] come the 256 values in order.
    ASSERT_GT(key.size(), expected.size());
    // The first key byte depends on the end of the lock, so it isn't chosen here and may itself be
    // escaped into several characters. Comparing from the end works whatever its length.
    EXPECT_EQ(key.substr(key.size() - expected.size()), expected);
}

// The recorded streams hold a real hub's locks and, in the other direction,
// the keys a working client answered them with.
TEST(LockToKey, MatchesTheKeysARealClientSentForRecordedLocks)
{
    const char* scenarios[] = { "hub-commands", "hub-shutdown", "login-chat-pm", "myinfo-update", "no-supports",
        "op-login", "refusals", "topic" };
    int checked = 0;
    for (const char* scenario : scenarios) {
        // Recordings are numbered from 1, and the first number that does not load ends the
        // scenario.
        for (int n = 1;; ++n) {
            auto stream = testsupport::loadRecordedStream(std::string(VELT_FIXTURE_DIR "/real-hub/") + scenario, n);
            if (!stream.valid)
                break;
            const std::string& hub = stream.hubSent;
            ASSERT_EQ(hub.compare(0, 6, "$Lock "), 0) << scenario << n;
            // "$Lock " is 6 characters long; the lock runs from there up to " Pk=".
            std::string lock = hub.substr(6, hub.find(" Pk=") - 6);
            size_t keyAt = stream.clientSent.find("$Key ");
            ASSERT_NE(keyAt, std::string::npos) << scenario << n;
            // "$Key " is 5 characters long. A bar in the key itself would be escaped, so the first
            // one found ends the command.
            std::string key = stream.clientSent.substr(keyAt + 5, stream.clientSent.find('|', keyAt) - keyAt - 5);
            if (key == "notthekey") // the recording of a deliberately wrong key
                continue;
            EXPECT_EQ(HubClient::lockToKey(lock), key) << scenario << " conn" << n;
            ++checked;
        }
    }
    // If the recordings could not be found, the loops would check nothing and still pass; this
    // lower bound catches that.
    EXPECT_GE(checked, 30);
}

TEST(ChatText, EscapeAndUnescape)
{
    // Were '&' escaped last, "a|b" would first become "a&#124;b" and then "a&amp;#124;b", and the
    // other side would show the entity instead of the bar.
    const std::vector<TextRow> escapes = {
        { "all three", "a|b$c&d", "a&#124;b&#36;c&amp;d" },
        { "plain text stays", "hello there", "hello there" },
        { "ampersand first, so entities are not doubled", "&#124;", "&amp;#124;" },
        { "runs", "||$$&&", "&#124;&#124;&#36;&#36;&amp;&amp;" },
        { "empty", "", "" },
        { "NUL and high bytes stay", std::string("a\0\xe9", 3), std::string("a\0\xe9", 3) },
    };
    for (const TextRow& row : escapes)
        EXPECT_EQ(HubClient::escapeText(row.input), row.expected) << row.name;

    // Were "&amp;" undone first, "a&amp;#36;b" would turn into "a&#36;b" and then "a$b", a
    // character the sender never typed. An entity without its semicolon is left as text.
    const std::vector<TextRow> unescapes = {
        { "all three", "a&#124;b&#36;c&amp;d", "a|b$c&d" },
        { "&amp; last: the entity text it makes stays", "a&amp;#36;b", "a&#36;b" },
        { "unknown entities stay", "&lt;&#37;", "&lt;&#37;" },
        { "broken entities stay", "&#36&#124&amp", "&#36&#124&amp" },
        { "empty", "", "" },
    };
    for (const TextRow& row : unescapes)
        EXPECT_EQ(HubClient::unescapeText(row.input), row.expected) << row.name;
}

TEST(ChatText, RoundTripsAndStaysLinearOnHugeInput)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "&|$x";
    std::string escaped = HubClient::escapeText(text);
    // Each "&|$x" grows from 4 to 17 characters: 5 for "&amp;", 6 for "&#124;", 5 for "&#36;" and
    // 1 for the 'x'. No time is measured; work that grew with the square of 3.4 million characters
    // would show as a test that crawls.
    EXPECT_EQ(escaped.size(), 200000u * (5 + 6 + 5 + 1));
    EXPECT_EQ(HubClient::unescapeText(escaped), text);
}

TEST(ChatText, CarriageReturnsBeforeLineEndsGo)
{
    // A run of carriage returns goes if a line feed or the end of the text follows it. In
    // "a\r\r\nb\r\r" the first run stands before a line feed and the second at the end, which
    // leaves "a\nb"; in "a\rb" a letter follows, so it stays.
    const std::vector<TextRow> rows = {
        { "CR LF inside", "Welcome.\r\nSecond line.", "Welcome.\nSecond line." },
        { "CR LF at the end", "rules\r\n", "rules\n" },
        { "a CR at the end", "test hub.\r", "test hub." },
        { "a run of CRs before a line break", "a\r\r\nb\r\r", "a\nb" },
        { "a CR inside a line stays", "a\rb", "a\rb" },
        { "CRs alone", "\r\r", "" },
        { "plain line feeds stay", "a\nb\n", "a\nb\n" },
        { "nothing to do", "hello", "hello" },
    };
    for (const TextRow& row : rows)
        EXPECT_EQ(HubClient::stripLineEndCRs(row.input), row.expected) << row.name;
}

} // namespace
