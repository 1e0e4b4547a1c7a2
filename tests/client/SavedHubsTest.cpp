// The saved hubs' file without the program: where it is, how it reads,
// what a wrong line says, passwords kept only from a private file, and
// saved names on the command line.

#include "client/ConfigFolder.h"
#include "client/SavedHubs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::TempDir;

// One hub in one line: name|address|nick|password|encoding|reconnect|autoconnect.
std::string summary(const SavedHubs& saved)
{
    // Empty fields leave their bars side by side: a hub a with only the address a becomes
    // "a|a||||-|-". A dash stands for a flag that is off, so each line has all seven fields.
    std::string text;
    for (const SavedHub& hub : saved.hubs())
        text += hub.name + "|" + hub.address + "|" + hub.nick + "|" + hub.password + "|" + hub.encoding + "|"
            + (hub.reconnect ? "r" : "-") + "|" + (hub.autoconnect ? "a" : "-") + "\n";
    return text;
}

// Every line gets its own line end, so the expected text also fixes how many warnings there are
// and in which order. No warnings give an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// permissions is the mode the file is said to have; it goes to the parser as a number, so no case
// needs a real file. hubs is in the form of summary() and warnings in that of joined().
struct ParseCase {
    const char* name;
    const char* text;
    unsigned permissions;
    const char* hubs;
    const char* warnings;
};

// The case's name, so that the test's name stays the same from build to build.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class SavedHubsParse : public ::testing::TestWithParam<ParseCase> {};

// Compares the hubs and the warnings in full, so a case fails on a warning too many just as on one
// that is missing.
TEST_P(SavedHubsParse, ReadsTheHubsAndSaysWhatIsWrong)
{
    const ParseCase& c = GetParam();
    std::vector<std::string> warnings;
    // "hubs" is only the name the warnings print in front of the line number, as in "hubs:4:".
    const SavedHubs saved = SavedHubs::parse(c.text, "hubs", c.permissions, warnings);
    EXPECT_EQ(summary(saved), c.hubs);
    EXPECT_EQ(joined(warnings), c.warnings);
}

// Line numbers count from 1. A warning about a single setting names that setting's line, one about
// a whole hub usually the line of its [NAME]: the hub without an address is reported at 11, where
// [none] stands. An address with a wrong scheme is reported at its own line, 10. Settings under a
// skipped name give no warnings of their own. "thirteen-long" has 13 characters, one more than a
// name may have.
const ParseCase ParseCases[] = {
    { "EveryField",
        "# my hubs\n"
        "[work]\n"
        "address = adcs://hub.example.org:1511/?kp=SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ\n"
        "nick = me\n"
        "password =  two words \n"
        "encoding = CP1251\n"
        "reconnect = yes\n"
        "autoconnect = yes\n",
        0600,
        "work|adcs://hub.example.org:1511/?kp=SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ|me|two "
        "words|CP1251|r|a\n",
        "" },
    { "SeveralBlocksBlanksCommentsAndCrLf",
        "\r\n  ; a comment\r\n[ a ]\r\n\taddress=hub.a:411\r\n\r\n[b-2_]\naddress = b\nreconnect = no\nnick =\n", 0600,
        "a|hub.a:411||||-|-\nb-2_|b||||-|-\n", "" },
    { "TheLaterSettingWins", "[a]\naddress = one\naddress = two\nnick = x\nnick = y\n", 0600, "a|two|y|||-|-\n",
        "" },
    { "MalformedLinesAreSkippedOneLineEach",
        "nick = early\n[a]\naddress = a\nthis is not a setting\nadress = b\nreconnect = maybe\nencoding = NO-SUCH-CODE\n"
        "[a\n= value\n",
        0600, "a|a||||-|-\n",
        "hubs:1: a setting before the first [NAME]; line skipped.\n"
        "hubs:4: expected [NAME], KEY = VALUE or a # comment; line skipped.\n"
        "hubs:5: unknown setting \"adress\" (address, nick, password, encoding, reconnect, autoconnect); line "
        "skipped.\n"
        "hubs:6: reconnect is yes or no, not \"maybe\"; line skipped.\n"
        "hubs:7: unknown encoding \"NO-SUCH-CODE\"; line skipped.\n"
        "hubs:8: expected [NAME], KEY = VALUE or a # comment; line skipped.\n"
        "hubs:9: expected [NAME], KEY = VALUE or a # comment; line skipped.\n" },
    { "UnusableHubsAreSkippedWhole",
        "[no.dots]\naddress = a\n[1st]\naddress = a\n[ok]\naddress = a\n[ok]\naddress = b\n[bad]\naddress = http://x\n"
        "[none]\nnick = me\n[thirteen-long]\naddress = a\n",
        0600, "ok|a||||-|-\n",
        "hubs:1: bad hub name \"no.dots\": 1 to 12 letters, digits, '-' or '_', not a digit first; hub skipped.\n"
        "hubs:3: bad hub name \"1st\": 1 to 12 letters, digits, '-' or '_', not a digit first; hub skipped.\n"
        "hubs:7: a second hub named \"ok\"; hub skipped.\n"
        "hubs:10: Unknown hub address scheme \"http://\": use dchub://, nmdcs://, adc:// or adcs://. Hub skipped.\n"
        "hubs:11: the hub \"none\" has no address; hub skipped.\n"
        "hubs:13: bad hub name \"thirteen-long\": 1 to 12 letters, digits, '-' or '_', not a digit first; hub "
        "skipped.\n" },
    { "AutoconnectNeedsANick", "[a]\naddress = a\nautoconnect = yes\n", 0600, "a|a||||-|-\n",
        "hubs:1: the hub \"a\" has no nick to connect with at start; not opened at start.\n" },
    { "PasswordsOfAFileOthersMayReadAreNotUsed",
        "[a]\naddress = a\npassword = secret\n[b]\naddress = b\npassword = other\n", 0644, "a|a||||-|-\nb|b||||-|-\n",
        "Not using the passwords in hubs: others may read or change it (mode 644); chmod 600 it to use them.\n" },
    { "GroupWritableIsNotPrivateEither", "[a]\naddress = a\npassword = secret\n", 0620, "a|a||||-|-\n",
        "Not using the passwords in hubs: others may read or change it (mode 620); chmod 600 it to use them.\n" },
    { "AFileWithoutPasswordsMayBeReadable", "[a]\naddress = a\nnick = me\npassword =\n", 0644, "a|a|me|||-|-\n", "" },
    { "OwnerOnlyKeepsThePassword", "[a]\naddress = a\npassword = secret\n", 0400, "a|a||secret||-|-\n", "" },
};

// The case's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SavedHubsParse, ::testing::ValuesIn(ParseCases),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The arguments are the config folder, the home folder and the file's name. An empty config folder
// counts as unset, like a null one, and falls back to .config under home; with neither there is no
// path, and the result is empty.
TEST(SavedHubs, LivesBesideTheStartUpFile)
{
    EXPECT_EQ(configFilePath("/x/config", "/home/u", "hubs"), "/x/config/velt/hubs");
    EXPECT_EQ(configFilePath("", "/home/u", "hubs"), "/home/u/.config/velt/hubs");
    EXPECT_EQ(configFilePath(nullptr, "/home/u", "hubs"), "/home/u/.config/velt/hubs");
    EXPECT_EQ(configFilePath(nullptr, nullptr, "hubs"), "");
}

TEST(SavedHubs, ReadsTheFileAndItsMode)
{
    TempDir dir;
    std::vector<std::string> warnings;
    // A missing file is the normal case of a user without saved hubs, so it gives no hubs and no
    // warning. The empty path, which configFilePath returns when there is no folder, is treated
    // alike.
    EXPECT_TRUE(SavedHubs::read(dir.path() + "/missing", warnings).hubs().empty());
    EXPECT_TRUE(SavedHubs::read("", warnings).hubs().empty());
    EXPECT_TRUE(warnings.empty());

    const std::string path = dir.write("hubs", "[a]\naddress = a\npassword = secret\n");
    ::chmod(path.c_str(), 0600);
    // The mode comes from the file itself here. The same content is read twice, and only the chmod
    // between makes the password disappear.
    EXPECT_EQ(summary(SavedHubs::read(path, warnings)), "a|a||secret||-|-\n");
    EXPECT_TRUE(warnings.empty());
    ::chmod(path.c_str(), 0640);
    EXPECT_EQ(summary(SavedHubs::read(path, warnings)), "a|a||||-|-\n");
    EXPECT_EQ(joined(warnings), "Not using the passwords in " + path
            + ": others may read or change it (mode 640); chmod 600 it to use them.\n");

    // Drops the warning from the 0640 reading, so that the next check sees just what reading the
    // folder reports.
    warnings.clear();
    // A folder is there but can't be read as a file. Unlike a missing file, that is reported.
    EXPECT_TRUE(SavedHubs::read(dir.path(), warnings).hubs().empty());
    EXPECT_EQ(joined(warnings), "Couldn't read the saved hubs in " + dir.path() + ".\n");
}

// A near match must not count, as connect takes a word that isn't a saved name for a host: "home"
// differs from "Home" in case, "wor" is only a beginning.
TEST(SavedHubs, FindsByExactName)
{
    std::vector<std::string> warnings;
    const SavedHubs saved = SavedHubs::parse("[work]\naddress = w\n[Home]\naddress = h\n", "hubs", 0600, warnings);
    // Has to be fatal, since the next line follows the pointer that find returns.
    ASSERT_NE(saved.find("work"), nullptr);
    EXPECT_EQ(saved.find("work")->address, "w");
    EXPECT_EQ(saved.find("home"), nullptr);
    EXPECT_EQ(saved.find("wor"), nullptr);
    EXPECT_EQ(saved.find(""), nullptr);
}

// On a command line, a word after an address is read as its nick. separateSavedHubs corrects that
// where the word is a saved hub's name, by making it a hub of its own.
TEST(SavedHubs, ANameOnTheCommandLineIsAHubNeverANick)
{
    std::vector<std::string> warnings;
    const SavedHubs saved = SavedHubs::parse("[work]\naddress = w\n[home]\naddress = h\n", "hubs", 0600, warnings);
    // An empty nick means none was given. All entries get the same encoding, so the result shows
    // whether a hub that was split off keeps it.
    auto hub = [](const std::string& address, const std::string& nick) {
        CommandLineHub line;
        line.address = address;
        line.hasNick = !nick.empty();
        line.nick = nick;
        line.encoding = "CP1251";
        return line;
    };
    std::vector<CommandLineHub> hubs { hub("work", "home"), hub("other", "me"), hub("x:1", "work") };
    // Changes the list in place: three entries become five. work/home splits in two as home is
    // saved; other/me stays, as me is not; x:1/work splits although x:1 itself isn't a saved name.
    separateSavedHubs(hubs, saved);
    std::string shown;
    for (const CommandLineHub& line : hubs)
        shown += line.address + "/" + (line.hasNick ? line.nick : "-") + "/" + line.encoding + " ";
    // A dash means the entry has no nick. x:1 has one although other/me stands before it, so
    // taking over an earlier nick isn't done in this step.
    EXPECT_EQ(shown, "work/-/CP1251 home/-/CP1251 other/me/CP1251 x:1/-/CP1251 work/-/CP1251 ");
}

} // namespace
