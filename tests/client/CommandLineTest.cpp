/*
 * Feeds argument lists straight to the parser, without starting the program, and checks the help
 * and version texts. Most tests are tables: parseCommandLine turns each row into a CommandLine,
 * whose action, option values and error text are then compared. A mistake shows as Action::Error
 * with a one-line message that has no "velt: " in front. The last tests search the help text for
 * its rows and measure their layout. The tests share no state, so they can run in any order.
 */
#include "client/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;
using Action = CommandLineAction;

TEST(CommandLine, ParsesOptionsAndOperands)
{
    // An option that needs a value takes the next argument whole, even "-x.js". After "--" the
    // same kind of word is an operand, and a lone "-" is one anywhere. Joined flags are read
    // letter by letter and the later action wins: "-hV" asks for help, then for the version, and
    // ends as Version. Operands are still collected when help is asked for.
    struct {
        const char* name;
        Args arguments;
        Action action;
        Args scripts;
        Args operands; // hub, nick as given
    } const cases[] = {
        { "nothing", {}, Action::Run, {}, {} },
        { "hub only", { "hub.example:411" }, Action::Run, {}, { "hub.example:411" } },
        { "hub and nick", { "hub", "me" }, Action::Run, {}, { "hub", "me" } },
        { "empty nick is given", { "hub", "" }, Action::Run, {}, { "hub", "" } },
        { "-l VALUE and -lVALUE", { "-l", "a.js", "-lb.js" }, Action::Run, { "a.js", "b.js" }, {} },
        { "--load=VALUE and --load VALUE", { "--load=a.js", "--load", "b.js", "hub" }, Action::Run,
            { "a.js", "b.js" }, { "hub" } },
        { "options after operands", { "hub", "-l", "a.js", "me" }, Action::Run, { "a.js" }, { "hub", "me" } },
        { "-- ends the options", { "--", "-l", "me" }, Action::Run, {}, { "-l", "me" } },
        { "a value may start with a dash", { "-l", "-x.js" }, Action::Run, { "-x.js" }, {} },
        { "- is an operand", { "-" }, Action::Run, {}, { "-" } },
        { "--help", { "--help" }, Action::Help, {}, {} },
        { "-h", { "-h", "hub" }, Action::Help, {}, { "hub" } },
        { "--version", { "--version" }, Action::Version, {}, {} },
        { "joined flags", { "-hV" }, Action::Version, {}, {} },
    };
    for (const auto& c : cases) {
        CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << c.name << ": " << line.error;
        EXPECT_EQ(line.scripts, c.scripts) << c.name;
        // The operands are rebuilt from hasHub and hasNick, not from whether the strings are
        // empty. That keeps { "hub", "" }, where an empty nick was given, apart from { "hub" },
        // where none was.
        Args operands;
        if (line.hasHub)
            operands.push_back(line.hub);
        if (line.hasNick)
            operands.push_back(line.nick);
        EXPECT_EQ(operands, c.operands) << c.name;
    }
}

TEST(CommandLine, ReconnectIsAFlag)
{
    // In "-rl" the r takes no value, so reading goes on to l. Nothing follows l in that word, so
    // its value is the next argument, "a.js".
    struct {
        Args arguments;
        bool reconnect;
        Args scripts;
    } const cases[] = {
        { {}, false, {} },
        { { "-r" }, true, {} },
        { { "hub", "--reconnect", "me" }, true, {} },
        { { "-rl", "a.js" }, true, { "a.js" } },
    };
    for (const auto& c : cases) {
        CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, Action::Run) << line.error;
        // The rows have no names, so the number of arguments tells a failing one apart.
        EXPECT_EQ(line.reconnect, c.reconnect) << c.arguments.size();
        EXPECT_EQ(line.scripts, c.scripts);
    }
    // A flag given a value is refused, not silently switched on: even "yes" is an error.
    EXPECT_EQ(parseCommandLine({ "--reconnect=yes" }).error, "option '--reconnect' takes no value");
}

TEST(CommandLine, MistakesGiveOneLineErrors)
{
    // The message names only the option at fault: "--bogus=1" is reported without its value, and
    // "-hx" as '-x' because h was accepted first. Asking for help doesn't hide a later mistake.
    // "--encoding=" does have a value, an empty one, so it is an unknown encoding and not a
    // missing value. 1048577 is one above the largest memory size accepted.
    struct {
        Args arguments;
        std::string error;
    } const cases[] = {
        { { "--bogus" }, "unknown option '--bogus'" },
        { { "--bogus=1" }, "unknown option '--bogus'" },
        { { "-x" }, "unknown option '-x'" },
        { { "-hx" }, "unknown option '-x'" },
        { { "-l" }, "option '-l' needs a value" },
        { { "hub", "--load" }, "option '--load' needs a value" },
        { { "--help=yes" }, "option '--help' takes no value" },
        { { "--help", "--bogus" }, "unknown option '--bogus'" },
        { { "-e", "no-such-charset" }, "unknown encoding 'no-such-charset'" },
        { { "--encoding=UTF-16" }, "unknown encoding 'UTF-16'" },
        { { "--encoding=" }, "unknown encoding ''" },
        { { "-e" }, "option '-e' needs a value" },
        { { "--log" }, "option '--log' needs a value" },
        { { "--no-init=1" }, "option '--no-init' takes no value" },
        { { "--script-memory" }, "option '--script-memory' needs a value" },
        { { "--script-memory=0" }, "invalid memory size '0'" },
        { { "--script-memory", "1.5" }, "invalid memory size '1.5'" },
        { { "--script-memory=1048577" }, "invalid memory size '1048577'" },
    };
    for (const auto& c : cases) {
        CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, Action::Error) << c.error;
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLine, EncodingLogAndNoInit)
{
    // The encoding is kept as it was typed, so "cp1251" stays in lower case. When it is given
    // twice the later one replaces the earlier, whichever spelling of the option was used.
    struct {
        const char* name;
        Args arguments;
        std::string encoding;
        std::string logDirectory;
        bool noInit;
    } const cases[] = {
        { "none", { "hub" }, "", "", false },
        { "-e CHARSET", { "-e", "CP1251" }, "CP1251", "", false },
        { "-eCHARSET and --encoding=CHARSET, the last wins", { "-ewindows-1252", "--encoding=ISO-8859-2" },
            "ISO-8859-2", "", false },
        { "--encoding CHARSET", { "--encoding", "cp1251", "hub" }, "cp1251", "", false },
        { "--log DIR and -n", { "--log", "/tmp/logs", "-n", "hub" }, "", "/tmp/logs", true },
        { "--log=DIR, --no-init, joined flags", { "--log=d", "-e", "CP1252", "--no-init", "-nh" }, "CP1252", "d",
            true },
    };
    for (const auto& c : cases) {
        CommandLine line = parseCommandLine(c.arguments);
        // The last row also asks for help through "-nh", so its action isn't Run. What matters is
        // that there is no error and that the values are still filled in.
        EXPECT_NE(line.action, Action::Error) << c.name << ": " << line.error;
        EXPECT_EQ(line.encoding, c.encoding) << c.name;
        EXPECT_EQ(line.logDirectory, c.logDirectory) << c.name;
        EXPECT_EQ(line.noInit, c.noInit) << c.name;
    }
}

TEST(CommandLine, ScriptMemoryInMiB)
{
    // Without the option the limit is 256. The last two rows are the ends of the accepted range, 1
    // and 1048576; 0 and 1048577 are refused in the table of mistakes.
    const struct {
        Args arguments;
        size_t megabytes;
    } cases[] = {
        { { "hub" }, 256 },
        { { "--script-memory", "64" }, 64 },
        { { "--script-memory=1", "hub" }, 1 },
        { { "--script-memory=1048576" }, 1048576 },
    };
    for (const auto& c : cases) {
        CommandLine line = parseCommandLine(c.arguments);
        EXPECT_NE(line.action, Action::Error) << line.error;
        EXPECT_EQ(line.scriptMemoryMB, c.megabytes);
    }
}

TEST(CommandLine, HelpListsEveryOption)
{
    std::string help = commandLineHelp();
    EXPECT_EQ(help.rfind("Usage: velt [OPTION]... [HUB [NICK]]...\n", 0), 0u) << help;
    // The space at the end shows that the name or its placeholder stops there. Options without a
    // short form are indented by six spaces, the width of "  -l, ", so that the long names line
    // up.
    for (const char* row : { "  -l, --load=SCRIPT", "  -r, --reconnect ", "  -e, --encoding=CHARSET", "      --log=DIR ", "      --script-memory=MB ", "  -n, --no-init ", "  -h, --help ", "  -V, --version ", "      --no-bell " })
        EXPECT_NE(help.find(row), std::string::npos) << row << "\n" << help;
    // The console's commands with their arguments, and the chat-mode ones.
    for (const char* form : { "connect [HOST[:PORT] [NICK]]", "msg [NICK [TEXT]]", "/msg NICK TEXT", "/r TEXT", "NO_COLOR" })
        EXPECT_NE(help.find(form), std::string::npos) << form << "\n" << help;
    // Only the major version is fixed, so a minor release doesn't touch this test.
    EXPECT_EQ(commandLineVersion().rfind("velt 1.", 0), 0u) << commandLineVersion();
}

TEST(CommandLine, HelpSaysWhatHappensWithoutAnEncoding)
{
    // Without -e the hub's bytes pass unchanged, which is not the same as
    // reading them as UTF-8.
    std::string help = commandLineHelp();
    size_t row = help.find("  -e, --encoding=CHARSET");
    ASSERT_NE(row, std::string::npos) << help;
    // Cuts out the row without its line feed, so that the next check looks at its very end.
    std::string line = help.substr(row, help.find('\n', row) - row);
    // 33 is the length of the expected ending; change the two together.
    EXPECT_EQ(line.substr(line.size() - 33), "(default: the bytes as they come)") << line;
}

TEST(CommandLine, HelpDescriptionsShareOneColumn)
{
    std::string help = commandLineHelp();
    // npos means that no option row has been seen. The first one sets the column for the rest.
    size_t column = std::string::npos;
    size_t start = 0;
    // start moves on in the loop header, so skipped rows advance too. Text after the last line
    // feed isn't looked at.
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string row = help.substr(start, end - start);
        if (row.rfind("  ", 0) != 0)
            continue;
        size_t names = row.find_first_not_of(' ');
        // The first double space after the names ends them; the single space after a comma
        // doesn't. In "  -h, --help  Text" the names start at 2, the gap at 12 and the description
        // at 14. An indented row without such a gap gives npos and fails, so a description can't
        // simply be wrapped onto a row of its own.
        size_t description = row.find_first_not_of(' ', row.find("  ", names));
        if (column == std::string::npos)
            column = description;
        EXPECT_EQ(description, column) << row << "\n" << help;
    }
    // Without a single option row the loop would compare nothing and pass.
    EXPECT_NE(column, std::string::npos) << help;
}

} // namespace
