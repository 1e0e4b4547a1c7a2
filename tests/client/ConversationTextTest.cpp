// The pieces of the console's conversation vocabulary that need no hub:
// command arguments, chat-mode commands, nick completion after "/msg ",
// mentions and the bell's pace, and when a terminal gets attributes.

#include "client/ChatLine.h"
#include "client/CommandArguments.h"
#include "client/MentionAlert.h"
#include "client/NickCompletion.h"
#include "client/TerminalAttributes.h"

#include <gtest/gtest.h>

namespace {

// Table-driven checks of plain text functions: each row pairs an input with the results it must
// give, and the input is streamed into the failure message so that a bad row can be told from its
// neighbours. The splitting, parsing, mention and terminal functions take all they need as
// arguments. Nick completion and the bell alert keep state between calls, so their tests also call
// one object several times, where the order of the calls matters. Time is passed in as a number,
// so nothing here sleeps.
TEST(CommandArguments, SplitsTheWordFromItsArguments)
{
    struct {
        const char* line;
        const char* word;
        // Spaces between the word and its first argument are dropped, but those inside and after
        // the arguments stay: "msg bob hello there " keeps its last space and still counts 3
        // words. The word ends at the first space, so " connect" has an empty word and "connect"
        // as its argument.
        const char* rest;
        size_t words;
    } const cases[] = {
        { "connect", "connect", "", 0 },
        { "connect ", "connect", "", 0 },
        { "connect hub:411", "connect", "hub:411", 1 },
        { "connect  hub:411   alice", "connect", "hub:411   alice", 2 },
        { "msg bob hello there ", "msg", "bob hello there ", 3 },
        { "loadjs my file.js", "loadjs", "my file.js", 2 },
        { "", "", "", 0 },
        { " connect", "", "connect", 1 },
    };
    for (const auto& c : cases) {
        CommandArguments parsed = splitCommandArguments(c.line);
        EXPECT_EQ(parsed.word, c.word) << c.line;
        EXPECT_EQ(parsed.rest, c.rest) << c.line;
        EXPECT_EQ(parsed.hasArguments(), *c.rest != 0) << c.line;
        EXPECT_EQ(parsed.wordCount(), c.words) << c.line;
    }
}

TEST(ChatLine, KnowsItsFewCommandsAndLeavesEveryOtherLineToTheHub)
{
    struct {
        const char* line;
        // A command counts only in lower case, at the very start of the line, and with a space or
        // the line's end after it. So "/MSG alice hi", " /msg alice hi" and "/msgalice hi" are all
        // Public.
        ChatLineKind kind;
        const char* nick;
        // Public rows leave nick and text empty: the result does not carry the line itself. A
        // usage error keeps the nick if one was typed, as "/msg alice" shows.
        const char* text;
    } const cases[] = {
        { "/msg alice thanks", ChatLineKind::Private, "alice", "thanks" },
        { "/pm alice two  words ", ChatLineKind::Private, "alice", "two  words " },
        { "/msg   alice   spaced", ChatLineKind::Private, "alice", "spaced" },
        { "/msg", ChatLineKind::PrivateUsage, "", "" },
        { "/msg ", ChatLineKind::PrivateUsage, "", "" },
        { "/msg alice", ChatLineKind::PrivateUsage, "alice", "" },
        { "/msg alice ", ChatLineKind::PrivateUsage, "alice", "" },
        { "/r sure", ChatLineKind::Reply, "", "sure" },
        { "/r", ChatLineKind::ReplyUsage, "", "" },
        { "/r  ", ChatLineKind::ReplyUsage, "", "" },
        { "/me waves", ChatLineKind::Public, "", "" },
        { "+help", ChatLineKind::Public, "", "" },
        { "!help", ChatLineKind::Public, "", "" },
        { "/msgalice hi", ChatLineKind::Public, "", "" },
        { "/MSG alice hi", ChatLineKind::Public, "", "" },
        { " /msg alice hi", ChatLineKind::Public, "", "" },
        { "/rx", ChatLineKind::Public, "", "" },
        { "hello /msg alice hi", ChatLineKind::Public, "", "" },
    };
    for (const auto& c : cases) {
        ChatLine parsed = parseChatLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.line;
        EXPECT_EQ(parsed.nick, c.nick) << c.line;
        EXPECT_EQ(parsed.text, c.text) << c.line;
    }
}

TEST(ChatLine, TabCompletesTheNickOfAPrivateCommand)
{
    const std::vector<std::string> nicks = { "alice", "Albert", "bob" };
    struct {
        const char* typed;
        // An empty string here means that complete() must return false; the input is then not
        // compared.
        const char* completed;
    } const cases[] = {
        { "/msg al", "/msg alice " },
        { "/pm B", "/pm bob " },
        { "al", "alice: " },
        { "hi al", "hi alice" },
        { "/msg alice he", "" },
        { "/r al", "/r alice" },
    };
    for (const auto& c : cases) {
        // Each row gets a fresh object, because a completion remembers the one before it.
        NickCompletion completion;
        std::string input = c.typed;
        // What follows the nick depends on its place: ": " at the start of a line, a space after
        // "/msg ", nothing elsewhere.
        bool changed = completion.complete(input, nicks, chatNickSuffix);
        EXPECT_EQ(changed, *c.completed != 0) << c.typed;
        if (changed) {
            EXPECT_EQ(input, c.completed) << c.typed;
        }
    }
    // Tab again steps on to the next nick that fits, suffix and all.
    NickCompletion completion;
    std::string input = "/msg al";
    ASSERT_TRUE(completion.complete(input, nicks, chatNickSuffix));
    // The input is now "/msg alice ", which Albert does not fit, so the step to Albert relies on
    // the "al" remembered from the first call.
    ASSERT_TRUE(completion.complete(input, nicks, chatNickSuffix));
    EXPECT_EQ(input, "/msg Albert ");
}

TEST(Mentions, FindTheNickAsAWholeWordInAnyCase)
{
    struct {
        const char* text;
        const char* nick;
        // Letters, digits, underscores and bytes of non-ASCII characters next to the nick make it
        // part of a longer word. An edge of the nick that is itself punctuation needs no such gap,
        // so "x[bot]y" mentions "[bot]". A failed match must not end the search: "mememe me"
        // matches only at its last word.
        bool mentioned;
    } const cases[] = {
        { "hi me", "me", true },
        { "Me: look", "me", true },
        { "@ME!", "me", true },
        { "me's turn", "me", true },
        { "meow", "me", false },
        { "teme", "me", false },
        { "me_too", "me", false },
        { "me2", "me", false },
        { "hello alice, bye", "Alice", true },
        { "ask [bot]", "[bot]", true },
        { "x[bot]y", "[bot]", true },
        { "caf\xC3\xA9me", "me", false },
        { "me\xC3\xA9", "me", false },
        { "", "me", false },
        { "anything", "", false },
        { "m", "me", false },
        { "xx me", "me", true },
        { "mememe me", "me", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mentionsNick(c.text, c.nick), c.mentioned) << c.text << " / " << c.nick;
}

TEST(Mentions, RingTheBellAtMostOnceEveryTenSeconds)
{
    MentionAlert alert(true);
    EXPECT_TRUE(alert.takeBell(1000));
    EXPECT_FALSE(alert.takeBell(1001));
    // 9999 ms after the ring is still too soon, and exactly 10000 is enough. A refused call must
    // not restart the wait, or the call at 11000 would come only 1 ms after this one.
    EXPECT_FALSE(alert.takeBell(10999));
    EXPECT_TRUE(alert.takeBell(11000));
    // The tick count wraps after 49 days; the gap is still measured.
    MentionAlert wrapping(true);
    // In unsigned 32-bit arithmetic the next two calls come 0x1100 (4352) and 0x3000 (12288) ms
    // after this one, so only the second may ring.
    EXPECT_TRUE(wrapping.takeBell(0xFFFFF000u));
    EXPECT_FALSE(wrapping.takeBell(0x00000100u));
    EXPECT_TRUE(wrapping.takeBell(0x00002000u));
    // The first mention rings whatever the clock says.
    EXPECT_TRUE(MentionAlert(true).takeBell(0));
    MentionAlert silent(false);
    EXPECT_FALSE(silent.takeBell(1000));
    EXPECT_FALSE(silent.takeBell(100000));
}

TEST(TerminalAttributes, AreOffForNoColorAndADumbTerminal)
{
    struct {
        // nullptr stands for an unset variable. An empty value counts as unset too, while any
        // other value turns attributes off, whatever it says.
        const char* noColor;
        const char* term;
        bool allowed;
    } const cases[] = {
        { nullptr, "xterm-256color", true },
        { nullptr, nullptr, true },
        { "", "screen", true },
        { "1", "xterm", false },
        { "yes", nullptr, false },
        { nullptr, "dumb", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminalAttributesAllowed(c.noColor, c.term), c.allowed)
            << (c.noColor ? c.noColor : "(unset)") << " " << (c.term ? c.term : "(unset)");
    EXPECT_STREQ(lookStart(LineLook::Normal), "");
}

} // namespace
