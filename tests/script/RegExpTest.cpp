// Regular expressions driven through scripts: literals and new RegExp,
// exec, test and lastIndex, String's match, search, replace and split,
// the errors a pattern gives and the hostile ones. The expected results
// are ES5's (duktape gave them), with true and false as the language's 1
// and 0; the rows marked as the language's own say where it differs.

#include "script/RegExpCache.h"
#include "script/ScriptInternals.h"
#include "tests/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltscript {

namespace {

// One table entry: the script text runs on an engine of its own and leaves its answer in the
// global r, which is read back as text and compared with expected. The name only labels a failure.
struct Row {
    const char* name;
    std::string code;  // sets r
    std::string expected;
};

// A value as the rows compare it: arrays with their elements, undefined and
// null by name. The same text runs in duktape.
const std::string Show = R"js(
function show(v) {
    if (v === null) return "null";
    if (v === undefined) return "undefined";
    if (Array.isArray(v)) {
        var s = "[";
        for (var i = 0; i < v.length; i++) { if (i > 0) s = s + ","; s = s + show(v[i]); }
        return s + "]";
    }
    return "" + v;
}
)js";

using Library = scripttest::LibraryEngine;

// Runs each row on a fresh engine, so globals such as re, m or r and a changed lastIndex cannot
// pass from one row to the next. Show goes in front of the row's text, which lets a row call
// show() but also moves its line numbers down; rows that check error positions therefore must not
// go through here.
void expectRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        scripttest::RunResult run = scripttest::run(library.engine, Show + row.code);
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(scripttest::global(library.engine, "r"), row.expected);
    }
}

} // namespace

// The rows read exec's array through show(), element 0 being the whole match and the rest the
// groups in the order of their opening parentheses. A repeated group keeps its last round:
// /((a)(b)?)+/ on "aab" takes "a", then "ab", so the groups end as ab, a, b. A group that took no
// part is undefined, not an empty string.
TEST(RegExp, Exec)
{
    expectRows({
        {"groups", R"js(r = show(/(\w+)\s(\w+)/.exec("hello big world"));)js", "[hello big,hello,big]"},
        {"index and input", R"js(m = /b+/.exec("abbc"); r = m.index + ":" + m.input + ":" + m.length;)js", "1:abbc:1"},
        {"group that took no part is undefined", R"js(r = show(/a(b)?c/.exec("ac"));)js", "[ac,undefined]"},
        {"alternative without the group", R"js(r = show(/(a)|b/.exec("b"));)js", "[b,undefined]"},
        {"no match is null", R"js(r = show(/x/.exec("abc"));)js", "null"},
        {"ignoring case with groups", R"js(r = show(/^(buy|sell)\s+(\d+)/i.exec("SELL 40 now"));)js", "[SELL 40,SELL,40]"},
        {"ignoring case beyond ASCII", R"js(r = show(/привет/i.exec("ПРИВЕТ всем"));)js", "[ПРИВЕТ]"},
        {"multiline start", R"js(r = /^b/m.exec("a\nb").index + "," + show(/^b/.exec("a\nb"));)js", "2,null"},
        {"multiline end", R"js(r = show(/a$/m.exec("a\nb")) + "," + show(/a$/.exec("a\nb"));)js", "[a],null"},
        {"dot stops at a line break", R"js(r = (/a.b/.test("a\nb") ? 1 : 0) + "," + (/a.b/.test("a-b") ? 1 : 0);)js", "0,1"},
        {"back-reference", R"js(r = show(/(\w)\1/.exec("abccd"));)js", "[cc,c]"},
        {"unset back-reference matches empty", R"js(r = show(/(a)?\1b/.exec("b"));)js", "[b,undefined]"},
        {"lookahead", R"js(r = show(/\w+(?=!)/.exec("hi there!")) + show(/a(?!b)/.exec("abac"));)js", "[there][a]"},
        {"lazy and greedy", R"js(r = show(/<.+?>/.exec("<a><b>")) + show(/<.+>/.exec("<a><b>"));)js", "[<a>][<a><b>]"},
        {"alternatives in order", R"js(r = show(/a|ab/.exec("abc"));)js", "[a]"},
        {"counted repetition", R"js(r = show(/\d{2,3}/.exec("1 22 4444"));)js", "[22]"},
        {"classes", R"js(r = show(/[a-c]+[^a-c]/.exec("xxabcabd")) + show(/[\d.]+/.exec("v1.25"));)js", "[abcabd][1.25]"},
        {"word boundary", R"js(r = show(/\bcat\b/.exec("concat cat"));)js", "[cat]"},
        {"empty class matches nothing", R"js(r = show(/[]/.exec("a")) + show(/[^]/.exec("\n"));)js", "null[\n]"},
        {"escapes", R"js(r = show(/\u0041\x42\//.exec("xAB/"));)js", "[AB/]"},
        {"slash in a class", R"js(r = show(/[/]+/.exec("a//b"));)js", "[//]"},
        {"nested groups", R"js(r = show(/((a)(b)?)+/.exec("aab"));)js", "[aab,ab,a,b]"},
        {"non-capturing group", R"js(r = show(/(?:ab)+(c)/.exec("ababc"));)js", "[ababc,c]"},
        {"a URL", R"js(r = show(/(https?):\/\/([^\/\s]+)(\/\S*)?/.exec("see http://example.com/a?b=1 now"));)js", "[http://example.com/a?b=1,http,example.com,/a?b=1]"},
        {"empty pattern", R"js(r = show(new RegExp("").exec("abc"));)js", "[]"},
    });
}
TEST(RegExp, LastIndex)
{
    expectRows({
        {"test with g moves lastIndex", R"js(re = /a/g; r = [re.test("aa") ? 1 : 0, re.lastIndex, re.test("aa") ? 1 : 0, re.lastIndex, re.test("aa") ? 1 : 0, re.lastIndex].join(",");)js", "1,1,1,2,0,0"},
        {"exec loop with g", R"js(re = /o/g; s = ""; while ((m = re.exec("foo boo")) != null) s = s + m.index + "-" + re.lastIndex + " "; r = s + re.lastIndex;)js", "1-2 2-3 5-6 6-7 0"},
        {"lastIndex set by the script", R"js(re = /a/g; re.lastIndex = 3; m = re.exec("aaaaa"); r = m.index + "," + re.lastIndex;)js", "3,4"},
        {"lastIndex past the end", R"js(re = /a/g; re.lastIndex = 9; r = show(re.exec("aaa")) + "," + re.lastIndex;)js", "null,0"},
        {"without g lastIndex plays no part", R"js(re = /a/; re.lastIndex = 2; m = re.exec("aaa"); r = m.index + "," + re.lastIndex;)js", "0,2"},
        {"a failure puts lastIndex back to 0", R"js(re = /a/; re.lastIndex = 5; re.exec("b"); r = re.lastIndex;)js", "0"},
        {"an empty match leaves lastIndex", R"js(re = /x*/g; re.exec("ab"); r = re.lastIndex;)js", "0"},
        {"a literal makes a new object each time", R"js(function f() { return /a/g; } x = f(); x.lastIndex = 5; r = f().lastIndex + "," + x.lastIndex;)js", "0,5"},
        {"match leaves lastIndex at 0", R"js(re = /a/g; re.lastIndex = 2; "aaa".match(re); r = re.lastIndex;)js", "0"},
        {"replace with g leaves lastIndex at 0", R"js(re = /a/g; re.lastIndex = 2; x = "aaa".replace(re, "b"); r = x + re.lastIndex;)js", "bbb0"},
    });
}
// In a replacement text a group number counts only if the pattern has that group. With the one
// group of /(b)/, $01 and $1 give b, $10 is read as $1 followed by a literal 0, and $2, $00 and $0
// stay as written. A function gets the match, the groups, the offset and the whole text: for
// "a1b22" the second call receives 22, 2, 2, 3 and a1b22.
TEST(RegExp, Strings)
{
    // Commas in the expected texts need care, because show() puts one between elements and an
    // element may itself be a comma or be empty. "[,,,]" is four empty matches, one at each
    // position from 0 to 3 of "aaa", and "[a,,]" is two elements, "a" and the comma caught by the
    // group, since captured groups count towards the limit of split.
    expectRows({
        {"match without g", R"js(r = show("x-12-y".match(/-(\d+)-/));)js", "[-12-,12]"},
        {"match with g", R"js(r = show("a1b22c333".match(/\d+/g));)js", "[1,22,333]"},
        {"match with g and none", R"js(r = show("abc".match(/\d/g));)js", "null"},
        {"match with g and empty matches", R"js(r = show("aaa".match(/a*?/g));)js", "[,,,]"},
        {"match of a text is a pattern", R"js(r = show("a.b".match("."));)js", "[a]"},
        {"search", R"js(r = "hello".search(/l+/) + "," + "hello".search(/z/) + "," + "abc".search("c");)js", "2,-1,2"},
        {"search ignores g and lastIndex", R"js(re = /b/g; re.lastIndex = 2; r = "abab".search(re) + "," + re.lastIndex;)js", "1,2"},
        {"replace first", R"js(r = "a-b-c".replace(/-/, "+");)js", "a+b-c"},
        {"replace every one", R"js(r = "a-b-c".replace(/-/g, "+");)js", "a+b+c"},
        {"replace ignoring case", R"js(r = "Foo foo FOO".replace(/foo/gi, "bar");)js", "bar bar bar"},
        {"replace with groups", R"js(r = "John Smith".replace(/(\w+)\s(\w+)/, "$2, $1");)js", "Smith, John"},
        {"replace patterns", R"js(r = "abc".replace(/b/, "[$&|$`|$\'|$$]");)js", "a[b|a|c|$]c"},
        {"replace group numbers", R"js(r = "abc".replace(/(b)/, "[$01][$1][$10][$2][$00][$0]");)js", "a[b][b][b0][$2][$00][$0]c"},
        {"replace with an unset group", R"js(r = "ac".replace(/a(b)?c/, "[$1]");)js", "[]"},
        {"replace empty matches", R"js(r = "abc".replace(/x*/g, "-");)js", "-a-b-c-"},
        {"replace with a function", R"js(r = "a1b22".replace(/(\d)(\d)?/g, function(m, p1, p2, at, all) { return "<" + m + "|" + p1 + "|" + p2 + "|" + at + "|" + all + ">"; });)js", "a<1|1|undefined|1|a1b22>b<22|2|2|3|a1b22>"},
        {"replace with a function of the match", R"js(r = "say hi and hi".replace(/hi/g, function(m) { return m.toUpperCase(); });)js", "say HI and HI"},
        {"replace of a text stays literal", R"js(r = "a.b.c".replace(".", "$1!");)js", "a$1!b.c"},
        {"replace at the start and end", R"js(r = "  x  ".replace(/^\s+|\s+$/g, "");)js", "x"},
        {"split on white space", R"js(r = show(" a  b\tc ".split(/\s+/));)js", "[,a,b,c,]"},
        {"split with groups", R"js(r = show("A<B>C".split(/(<)|(>)/));)js", "[A,<,undefined,B,undefined,>,C]"},
        {"split with a limit", R"js(r = show("a1b2c3".split(/\d/, 2));)js", "[a,b]"},
        {"split with a limit among groups", R"js(r = show("a,b,c".split(/(,)/, 2));)js", "[a,,]"},
        {"split on the empty pattern", R"js(r = show("abc".split(/(?:)/));)js", "[a,b,c]"},
        {"split of the empty text", R"js(r = "".split(/x/).length + "," + "".split(/(?:)/).length;)js", "1,0"},
        {"split at the end", R"js(r = show("ab".split(/$/));)js", "[ab]"},
        {"split by a pattern that may be empty", R"js(r = show("abc".split(/b*/));)js", "[a,c]"},
        {"split with limit 0", R"js(r = show("a b".split(/ /, 0));)js", "[]"},
        {"split of a text stays a text", R"js(r = show("a.b".split("."));)js", "[a,b]"},
    });
}
// A slash is a division or the start of a pattern depending on what stands before it: after the
// closing parenthesis of an if condition it starts a pattern, after that of a plain expression
// such as (a) it divides. The rows hold both cases, so a change to how the lexer decides shows up
// here.
TEST(RegExp, Objects)
{
    // Source is written so that putting it between slashes gives a valid literal again: the slash
    // of "a/b" gets a backslash, even inside a class, and the empty pattern becomes (?:), because
    // two slashes in a row would start a comment. A slash that is already escaped is not escaped
    // twice.
    expectRows({
        {"members", R"js(re = /ab/gim; r = [re.source, re.global, re.ignoreCase, re.multiline, re.lastIndex].join(",");)js", "ab,1,1,1,0"},
        {"new RegExp", R"js(re = new RegExp("^(buy|sell)\\s+\\d+", "i"); r = [re.test("SELL 40 now") ? 1 : 0, re.source, re.ignoreCase, re.global].join(",");)js", "1,^(buy|sell)\\s+\\d+,1,0"},
        {"RegExp called as a function", R"js(re = RegExp("a+", "g"); r = [re.global, show("baaa".match(re))].join(",");)js", "1,[aaa]"},
        {"new RegExp of a RegExp", R"js(re = new RegExp(/x+/gi); r = [re.source, re.global, re.ignoreCase].join(",");)js", "x+,1,1"},
        {"source escapes a slash", R"js(r = new RegExp("a/b").source + "," + new RegExp("[/]").source + "," + new RegExp("").source + "," + /\//.source;)js", "a\\/b,[\\/],(?:),\\/"},
        {"toString", R"js(r = /a\/b/g.toString() + "," + new RegExp("x", "im").toString();)js", "/a\\/b/g,/x/im"},
        {"typeof and instanceof", R"js(r = typeof /a/ + "," + (/a/ instanceof RegExp ? 1 : 0) + "," + (new RegExp("a") instanceof RegExp ? 1 : 0);)js", "object,1,1"},
        {"for in lists nothing", R"js(r = ""; for (k in /a/g) r = r + k; r = r + Object.keys(/a/).length;)js", "0"},
        {"a pattern in a variable", R"js(p = "b+"; re = new RegExp(p + "$"); r = show(re.exec("abb"));)js", "[bb]"},
        {"division stays division", R"js(a = 8; b = 2; r = [a / b / 2, 10 / 2 / 5, (a) / b / 2].join(",");)js", "2,1,2"},
        {"a pattern after a condition", R"js(r = 0; if (1) /x/.test("x") && (r = 7);)js", "7"},
        {"a pattern returned", R"js(function f() { return /ab+c/i; } r = f().test("xABBCx") ? 1 : 0;)js", "1"},
        {"patterns in a table", R"js(rules = [/spam/i, /\bbuy\b/i]; n = 0; for (var i = 0; i < rules.length; i++) if (rules[i].test("Buy SPAM")) n++; r = n;)js", "2"},
    });
}

// Where the language differs from ES5 on purpose (positions count bytes)
// and the flags ES5 lacks (y and s, from later editions).
TEST(RegExp, TheLanguagesOwn)
{
    // The é takes two bytes in UTF-8, so the "a" after it is at index 2, and /./g leaves lastIndex
    // at 2 after one character. Splitting on the empty pattern still cuts between characters, not
    // bytes, unless the text is not valid UTF-8: then "a", the byte ff and "b" are three pieces.
    // The row that changes members checks that a write to one object does not reach the next
    // object made from the same literal: x.global goes from 1 to 2 while y.global is 1.
    expectRows({
        {"index counts bytes", R"js(m = /a/.exec("\u00e9a"); r = m.index + "," + "\u00e9a".search(/a/);)js", "2,2"},
        {"lastIndex counts bytes", R"js(re = /./g; re.exec("\u00e9a"); r = re.lastIndex;)js", "2"},
        {"an empty match steps over a whole character", R"js(r = show("\u00e9\u20ac".split(/(?:)/));)js",
         "[\u00e9,\u20ac]"},
        {"a text that is not UTF-8 is matched byte by byte", R"js(r = show("a\xffb".split(/(?:)/).length);)js", "3"},
        {"sticky matches at lastIndex only",
         R"js(re = /a/y; re.lastIndex = 1; r = [re.test("ba") ? 1 : 0, re.lastIndex, re.test("ba") ? 1 : 0, re.lastIndex].join(",");)js",
         "1,2,0,0"},
        {"sticky replace", R"js(re = /a/y; r = "aab".replace(re, "x") + "," + re.lastIndex;)js", "xab,1"},
        {"split ignores sticky", R"js(r = show("a,b".split(/,/y));)js", "[a,b]"},
        {"dotAll", R"js(r = (/a.b/s.test("a\nb") ? 1 : 0) + "," + /a/gimsuy.toString();)js", "1,/a/gimsuy"},
        {"RegExp of a RegExp without new is the same object",
         R"js(x = /a/g; y = RegExp(x); y.lastIndex = 4; r = x.lastIndex;)js", "4"},
        {"members are the object's own to change (ES5 keeps them read-only)",
         R"js(function f() { return /a/g; } x = f(); x.global++; x.source += "b"; v = x.multiline; v++;
y = f(); r = [y.global, y.source, y.multiline, x.global, x.source, x.multiline, v].join(",");)js",
         "1,a,0,2,ab,0,1"},
        {"a match array's members", R"js(m = /(b)/.exec("abc"); r = ""; for (k in m) r = r + k + ";";)js",
         "0;1;index;input;"},
    });
}

// Unlike Row, this one looks at how the run ended and not at r. An empty error means that the
// script must run through.
struct ErrorRow {
    const char* name;
    std::string code;
    std::string error;  // the whole error text
};

// The scripts run without Show in front, so the line and column in the expected text are those of
// the row's own code. A literal is compiled when it is evaluated, not when it is parsed: /(/
// inside if (0) gives no error, while the same literal on a line that runs is reported there.
TEST(RegExp, ErrorsNameThePatternAndWhere)
{
    const std::vector<ErrorRow> rows = {
        {"a bad pattern", "x = new RegExp(\"(ab\");",
         "Error Invalid regular expression /(ab/: missing closing parenthesis at offset 3 at (line: 1, col: 21)"},
        {"a bad literal fails where it is evaluated", "x = 1;\ny = /(/;",
         "Error Invalid regular expression /(/: missing closing parenthesis at offset 1 at (line: 2, col: 6)"},
        {"a bad literal only parsed is no error", "if (0) { y = /(/; }", ""},
        {"bad flags of a literal", "x = /a/q;", "Error Invalid regular expression flags 'q' at (line: 1, col: 8)"},
        {"repeated flags", "x = new RegExp(\"a\", \"gg\");",
         "Error Invalid regular expression flags 'gg' at (line: 1, col: 25)"},
        {"a long bad pattern is cut short in the text", "x = new RegExp(\"(\" + \"a\".repeat(200));",
         "Error Invalid regular expression /(" + std::string(79, 'a') +
             ".../: missing closing parenthesis at offset 201 at (line: 1, col: 37)"},
        {"a backtracking pattern", "x = /(a+)+$/.test(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab\");",
         "Error Regular expression too complex at (line: 1, col: 51)"},
        {"flags with a RegExp", "x = new RegExp(/a/, \"g\");",
         "Error Cannot give flags when making a RegExp from another at (line: 1, col: 24)"},
        {"exec of what is no RegExp", "x = RegExp.exec(\"a\");", "Error Expecting a RegExp at (line: 1, col: 20)"},
        {"an unclosed pattern is a division that fails", "x = /ab",
         "Error Got '/' expected EOF at (line: 1, col: 5) in 'x = /ab' at (line: 1, col: 3)"},
    };
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        EXPECT_EQ(scripttest::run(library.engine, row.code).error, row.error);
    }
}

// What a script catches is the bare message: e.message has neither the leading "Error " nor the
// trailing position that errorText carries when nothing catches the error.
TEST(RegExp, ErrorsAreCaught)
{
    // In the last row the inner finally must run before the outer catch: it sets r to "f", and the
    // catch then appends the message. Were the order reversed, the assignment would wipe the
    // message out.
    expectRows({
        {"a bad pattern", R"js(try { new RegExp("["); } catch (e) { r = e.message; })js",
         "Invalid regular expression /[/: missing terminating ] for character class at offset 1"},
        {"a pattern from a hub user", R"js(
function check(p, text) {
    try { return new RegExp(p, "i").test(text) ? "hit" : "miss"; } catch (e) { return "bad"; }
}
r = check("sp(a|4)m", "SP4M") + check("(", "x") + check("x", "y");)js",
         "hitbadmiss"},
        {"finally runs", R"js(r = ""; try { try { /(a+)+$/.test("aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"); } finally { r = "f"; } } catch (e) { r = r + e.message; })js",
         "fRegular expression too complex"},
    });
}

// Patterns that backtrack without end, on the texts that make them: each
// ends as the error a script catches, never as a hang.
TEST(RegExp, HostilePatternsEndAsCatchableErrors)
{
    // With (a+)+$ every "a" may extend the current round or start a new one, so 30 of them can be
    // divided in 2^29 ways, and the "b" makes each way fail at $. A match need not be absent:
    // "(.*a){25}" could match 60 times "a", and "(\\d+)*x" could match the final "x", but the
    // budget runs out before the search gets that far.
    const struct {
        const char* pattern;
        std::string text;
    } rows[] = {
        {"(a+)+$", std::string(30, 'a') + "b"},
        {"(a|aa)+$", std::string(60, 'a') + "b"},
        {"(a|a)+$", std::string(40, 'a') + "b"},
        {"^(([a-z])+.)+[A-Z]([a-z])+$", std::string(40, 'a') + "!"},
        {"(.*a){25}", std::string(60, 'a')},
        {"(\\w+\\s?)+$", "hello world this is a long line of text that ends badly!"},
        {"(\\d+)*x", std::string(30, '7') + "y x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        Library library;
        // Pattern and text are handed over as globals instead of being pasted into the script, so
        // their backslashes and quotes need no second round of escaping.
        library.engine.getGlobalObject()->setChild("p", new CScriptVar(std::string(row.pattern)));
        library.engine.getGlobalObject()->setChild("t", new CScriptVar(row.text));
        // Each call has its own try, so an error in test does not keep replace and split from
        // running, and each adds its message to r. A call that came through would leave "done" or
        // a missing part, which the comparison below notices. The pattern is compiled outside the
        // try blocks, so one that is refused shows up in run.error instead.
        scripttest::RunResult run = scripttest::run(
            library.engine, "r = \"\"; re = new RegExp(p);"
                            "try { re.test(t); r = \"done\"; } catch (e) { r = e.message; }"
                            "try { t.replace(re, \"x\"); } catch (e) { r = r + \",\" + e.message; }"
                            "try { t.split(re); } catch (e) { r = r + \",\" + e.message; }");
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(scripttest::global(library.engine, "r"),
                  "Regular expression too complex,Regular expression too complex,Regular expression too complex");
    }
}

// Joins the given number of copies of piece; zero copies give an empty text. The full size is
// reserved first, so a text of many megabytes is built without being moved as it grows.
std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; i++)
        text += piece;
    return text;
}

// A 10 MB text from a web page: what exec gives shares the text instead of
// copying it per group, and what would pass the memory limit stops there.
TEST(RegExp, LargeTextsStayWithinTheMemoryLimit)
{
    // The failing rows are far past the limit of 64 MB, not close to it. The text holds 873813
    // copies of "hello world ", 10485756 bytes. Its split gives 1747627 pieces, which leaves under
    // 39 bytes for each; matching every character gives over ten million elements; and turning
    // each "o" into 100 makes every 12 bytes 210, about 183 million in all.
    const struct {
        const char* name;
        std::string script;
        std::string errorStart;  // "" when it runs through
    } rows[] = {
        {"exec with groups", "m = /(h)(e)(l)(l)(o)( )(w)(o)(r)(l)(d)/.exec(big); n = m.input.length + m.length;", ""},
        {"exec with g from near the end",
         "re = /(world) $/g; re.lastIndex = big.length - 20; m = re.exec(big); n = m.index + m[1].length;", ""},
        {"a global replace", "t = big.replace(/o/g, \"0\"); n = t.length;", ""},
        {"a test with i", "n = /HELLO\\s+WORLD\\s+$/i.test(big);", ""},
        {"a split into words", "p = big.split(/\\s+/);", "Error Out of memory"},
        {"every match of a character", "p = big.match(/./g);", "Error Out of memory"},
        {"a replace that grows the text past the limit", "t = big.replace(/o/g, \"o\".repeat(100));",
         "Error Out of memory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        library.engine.setMemoryLimit(size_t(64) << 20);
        // The division rounds down, so the text ends with a whole "hello world ". The patterns
        // that end in a space or \s+ before $ depend on that trailing space.
        library.engine.getGlobalObject()->setChild("big", new CScriptVar(repeated("hello world ", (10 << 20) / 12)));
        scripttest::RunResult run = scripttest::run(library.engine, row.script);
        // Only the start of the error is compared, because where the memory runs out, and so the
        // position at the end of the text, may shift with the size of the values.
        EXPECT_EQ(run.error.substr(0, row.errorStart.size()), row.errorStart) << run.error;
        // With an empty errorStart the comparison above is between two empty strings and holds for
        // any error, so a row that must run through needs this second check.
        if (row.errorStart.empty()) {
            EXPECT_EQ(run.error, "");
        }
    }
}

TEST(RegExp, ObjectsCountAgainstTheMemoryLimit)
{
    // A limit of 4 MB leaves about 524 bytes for each of the 8000 objects, so the first two runs
    // fail only if a kept RegExp or match array is charged with more than that on average. 8000
    // rounds also stay below the default loop limit of 8192, which would otherwise end the run
    // with a different error.
    Library library;
    library.engine.setMemoryLimit(size_t(4) << 20);
    scripttest::RunResult run =
        scripttest::run(library.engine, "a = []; for (i = 0; i < 8000; i++) a.push(/x/g);");
    EXPECT_EQ(run.error.substr(0, 19), "Error Out of memory") << run.error;
    // Here the RegExp objects are dropped after use and only the match arrays are kept, so it is
    // the arrays that must be counted.
    run = scripttest::run(library.engine, "b = []; for (i = 0; i < 8000; i++) b.push(/x/g.exec(\"axb\"));");
    EXPECT_EQ(run.error.substr(0, 19), "Error Out of memory") << run.error;
    // This runs on the same engine after two runs that ended out of memory. It keeps none of its
    // 100 objects, so it must finish, which shows that the engine can go on after such an error.
    run = scripttest::run(library.engine, "n = 0; for (i = 0; i < 100; i++) if (/x/g.test(\"axb\")) n++;");
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(scripttest::global(library.engine, "n"), "100");
}

TEST(RegExp, TheCacheOfPatternsIsBounded)
{
    // The loop builds 1000 different patterns between the creation of first and its first use.
    // Whatever the cache has dropped by then, the object must still match, so a script's RegExp
    // may not depend on its pattern staying in the cache.
    Library library;
    scripttest::RunResult run = scripttest::run(library.engine,
        "first = /^keep(\\d+)$/; n = 0;"
        "for (i = 0; i < 1000; i++) if (new RegExp(\"^p\" + i + \"$\").test(\"p\" + i)) n++;"
        "m = first.exec(\"keep42\");");
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(scripttest::global(library.engine, "n"), "1000");
    // A match array gives an empty text through getString(), so this line says nothing of the
    // groups. The next run reads group 1 by its index, which also uses first again in a later run.
    EXPECT_EQ(scripttest::global(library.engine, "m"), "");
    EXPECT_EQ(scripttest::run(library.engine, "r = first.exec(\"keep42\")[1];").error, "");
    EXPECT_EQ(scripttest::global(library.engine, "r"), "42");
    // This asks for a full cache, not merely one within its bound. The scripts use 1001 different
    // patterns, so a Capacity above that would fail here until the loop makes more of them.
    EXPECT_EQ(library.engine.regExpCache->size(), RegExpCache::Capacity);
}

// As ES5 leaves built-ins out of enumeration, RegExp and the string
// methods it brings stay out of trace(), dumps and the loop-limit report.
TEST(RegExp, EnumerationLeavesItOut)
{
    // Three ways of listing variables: trace() before any pattern is used, trace() and dump() with
    // a RegExp held in a global, and the report printed when a loop goes past its limit. The last
    // script ends in an error by design, so run.error is not checked.
    for (const char* code : {"trace();", "x = /a(b)/g; trace(); x.dump();", "while (1) { y = /c/; }"}) {
        SCOPED_TRACE(code);
        Library library;
        scripttest::RunResult run = scripttest::run(library.engine, code);
        // Math must be in the output, which proves that the listing was printed and captured;
        // without it, the checks for absent names would also pass on an empty text.
        EXPECT_NE(run.output.find("'Math' = ''"), std::string::npos);
        for (const char* name : {"RegExp", "'test'", "'exec'", "'match'", "'search' = '' FUNCTION", "'pattern'", "'flags'",
                                 "'source'", "lastIndex", "[[regexp]]"})
            EXPECT_EQ(run.output.find(name), std::string::npos) << name;
    }
}

} // namespace veltscript
