// Patterns compiled as the language's RegExp compiles them: what each
// matches as ECMAScript 5 would (duktape gave the expected rows), the flags
// it reads, the patterns it refuses, and the hostile ones it gives up on.
#include "script/RegExpCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using veltscript::RegExpCode;
using veltscript::RegExpFlags;
using veltscript::RegExpMatch;

// The groups as text, "<unset>" for one that took no part, then "@index";
// "null" for no match.
std::string run(const std::string& pattern, const std::string& flagText, const std::string& subject,
    size_t start = 0)
{
    RegExpFlags flags;
    EXPECT_TRUE(parseRegExpFlags(flagText, flags)) << flagText;
    std::string error;
    std::unique_ptr<RegExpCode> code = RegExpCode::compile(pattern, flags, error);
    if (!code)
        return "error: " + error;
    RegExpMatch found;
    switch (code->match(subject, start, found)) {
    case RegExpCode::Outcome::NoMatch:
        return "null";
    case RegExpCode::Outcome::TooComplex:
        return "too complex";
    case RegExpCode::Outcome::Matched:
        break;
    }
    std::string text;
    for (const RegExpMatch::Span& group : found.groups)
        text += (group.set ? subject.substr(group.start, group.end - group.start) : "<unset>") + ",";
    return text + "@" + std::to_string(found.groups[0].start);
}

TEST(RegExpCode, MatchesAsEcmaScriptDoes)
{
    struct Row {
        const char* name;
        const char* pattern;
        const char* flags;
        std::string subject;
        const char* expected;
    };
    const std::vector<Row> rows = {
        { "group that took no part", "a(b)?c", "", "ac", "ac,<unset>,@0" },
        { "alternative without the group", "(a)|b", "", "b", "b,<unset>,@0" },
        { "\\u and \\x escapes", "\\u0041\\x41", "", "AA", "AA,@0" },
        { "\\u without four digits is a u", "\\u41", "", "u41", "u41,@0" },
        { "[] matches nothing", "[]", "", "a", "null" },
        { "[^] matches any character", "[^]", "", "\n", "\n,@0" },
        { "unset back-reference matches empty", "(a)?\\1b", "", "b", "b,<unset>,@0" },
        { "^ after a line break with m", "^b", "m", "a\nb", "b,@2" },
        { "^ only at the start without m", "^b", "", "a\nb", "null" },
        { "$ only at the very end without m", "a$", "", "a\n", "null" },
        { "$ before a line break with m", "a$", "m", "a\n", "a,@0" },
        { "$ before a CR with m", "a$", "m", "a\r\n", "a,@0" },
        { "dot stops at CR", ".", "", "\r", "null" },
        { "dot takes a line break with s", ".", "s", "\n", "\n,@0" },
        { "dot takes a whole UTF-8 character", "f.r", "", "f\xc3\xbcr", "f\xc3\xbcr,@0" },
        { "digits", "\\d+", "", "ab123", "123,@2" },
        { "word boundaries", "\\bfoo\\b", "", "a foo b", "foo,@2" },
        { "lookahead", "a(?=b)", "", "ab", "a,@0" },
        { "white space", "\\s", "", "\t", "\t,@0" },
        { "two groups", "(\\w+)\\s(\\w+)", "", "hello big world", "hello big,hello,big,@0" },
        { "empty match at the start", "x*", "", "abc", ",@0" },
        { "ignoring case", "^(buy|sell)\\s+\\d+", "i", "SELL 40 now", "SELL 40,SELL,@0" },
        { "ignoring case in Cyrillic", "привет", "i", "ПРИВЕТ всем", "ПРИВЕТ,@0" },
        { "a subject that is not UTF-8", "b+", "", std::string("a\xff\xfe" "bb"), "bb,@3" },
        { "a non-capturing group", "(?:ab)+(c)", "", "ababc", "ababc,c,@0" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(run(row.pattern, row.flags, row.subject), row.expected) << row.name;
}

TEST(RegExpCode, SearchesFromAnOffsetAndStickyOnlyThere)
{
    EXPECT_EQ(run("b", "", "abab", 2), "b,@3");
    EXPECT_EQ(run("b", "y", "ab", 0), "null");
    EXPECT_EQ(run("b", "y", "ab", 1), "b,@1");
    EXPECT_EQ(run("b", "", "ab", 3), "null");  // past the end: no match, no read
}

TEST(RegExpCode, ReadsTheFlagLetters)
{
    struct Row {
        const char* text;
        bool valid;
        const char* written;
    };
    for (const Row& row : { Row { "", true, "" }, Row { "gim", true, "gim" }, Row { "yusmig", true, "gimsuy" },
             Row { "gg", false, "" }, Row { "x", false, "" }, Row { "G", false, "" } }) {
        RegExpFlags flags;
        EXPECT_EQ(parseRegExpFlags(row.text, flags), row.valid) << row.text;
        if (row.valid) {
            EXPECT_EQ(regExpFlagText(flags), row.written) << row.text;
        }
    }
}

TEST(RegExpCode, ABadPatternSaysWhatAndWhere)
{
    struct Row {
        const char* pattern;
        const char* error;
    };
    for (const Row& row : { Row { "(ab", "error: missing closing parenthesis at offset 3" },
             Row { "a{2,1}", "error: numbers out of order in {} quantifier at offset 5" },
             Row { "[z-a]", "error: range out of order in character class at offset 3" },
             Row { "*a", "error: quantifier does not follow a repeatable item at offset 0" } })
        EXPECT_EQ(run(row.pattern, "", "x"), row.error) << row.pattern;
}

// Hub users and web pages supply patterns and texts alike: a backtracking
// without end gives up, it never hangs.
TEST(RegExpCode, APatternThatBacktracksWithoutEndGivesUp)
{
    EXPECT_EQ(run("(a+)+$", "", std::string(30, 'a') + "b"), "too complex");
    EXPECT_EQ(run("^(\\w+\\s?)*$", "", std::string(40, 'a') + "!"), "too complex");
    // Where PCRE2 sees at once that no match can be, it says so.
    for (const char* pattern : { "(x+x+)+y", "((a|a)*)*b" }) {
        const std::string outcome = run(pattern, "i", std::string(5000, 'x'));
        EXPECT_TRUE(outcome == "null" || outcome == "too complex") << pattern << ": " << outcome;
    }
    // Deep but honest work stays within the limits, past the JIT's stack.
    const std::string deep = run("(a|b)*c", "", std::string(200000, 'a') + "c");
    EXPECT_EQ(deep.substr(0, 3), "aaa");
    EXPECT_EQ(deep.substr(deep.size() - 6), "c,a,@0");
}

} // namespace
