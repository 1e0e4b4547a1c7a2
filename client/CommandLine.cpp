/*
 * Turns the argument list into a CommandLine and builds the help text from the same option table.
 * Parser walks the arguments once, left to right: an option finds its row in Options and lets that
 * row's apply write into the result, while other words become hubs and nicks. Position matters,
 * because a hub copies the encoding in force when it is named. The first error ends the walk and
 * makes the action Error. Nothing here prints or exits; the caller gets the action and the texts.
 */
#include "client/CommandLine.h"

#include "common/TextEncoding.h"

#include <algorithm>
#include <cstring>

#ifndef VELT_VERSION
#define VELT_VERSION "unknown"
#endif

namespace {

// A whole number of MiB from 1 to 1 TiB, in decimal digits only.
bool readMegabytes(const std::string& text, size_t& megabytes)
{
    // 1 TiB counted in MiB is 1048576, a number of seven digits, hence the length limit in the
    // next check.
    constexpr size_t Most = size_t(1) << 20;
    // Checked before std::stoul, which would take "-1" or "12abc" and throws on text without
    // digits or out of range. Seven digits reach 9999999 at most, so the conversion cannot
    // overflow. Leading zeros count: "0000016" reads as 16, "00000016" is refused.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const size_t value = std::stoul(text);
    if (value == 0 || value > Most)
        return false;
    // Written only on success, so a refused value leaves the field at its default.
    megabytes = value;
    return true;
}

// One row per option; parsing and help both read it, so a new row is enough for both.
struct OptionSpec {
    char shortName;        // 0 for none
    const char* longName;  // without the dashes
    const char* valueName; // null for a flag
    const char* help;
    // Stores the option in line. A flag gets an empty value; a row that refuses its value sets
    // line.error, which ends the parse. The rows' lambdas capture nothing, as a plain function
    // pointer requires.
    void (*apply)(CommandLine& line, const std::string& value);
};

// Help lists the options in this order.
const OptionSpec Options[] = {
    { 'l', "load", "SCRIPT", "run the script file SCRIPT at start, as loadjs does (repeatable)",
        [](CommandLine& line, const std::string& value) { line.scripts.push_back(value); } },
    { 'r', "reconnect", nullptr, "connect again when the hub connection ends without close",
        [](CommandLine& line, const std::string&) { line.reconnect = true; } },
    { 'e', "encoding", "CHARSET", "the hub's text encoding, e.g. CP1251 (default: the bytes as they come)",
        [](CommandLine& line, const std::string& value) {
            if (TextEncoding::isKnown(value))
                line.encoding = value;
            else
                line.error = "unknown encoding '" + value + "'";
        } },
    { 0, "log", "DIR", "append what the hub shows to a file per hub in DIR",
        [](CommandLine& line, const std::string& value) { line.logDirectory = value; } },
    { 0, "script-memory", "MB", "the most memory the scripts' values may hold, in MiB (default: 256)",
        [](CommandLine& line, const std::string& value) {
            if (!readMegabytes(value, line.scriptMemoryMB))
                line.error = "invalid memory size '" + value + "'";
        } },
    { 0, "file-limit", "MB", "the largest text a bot may store with filePut, in MiB (default: 16)",
        [](CommandLine& line, const std::string& value) {
            if (!readMegabytes(value, line.fileLimitMB))
                line.error = "invalid file size '" + value + "'";
        } },
    { 0, "folder-limit", "MB", "the most the bots' stored texts may take together, in MiB (default: 256)",
        [](CommandLine& line, const std::string& value) {
            if (!readMegabytes(value, line.folderLimitMB))
                line.error = "invalid folder size '" + value + "'";
        } },
    { 'n', "no-init", nullptr, "do not run the start-up file ~/.config/velt/init.js",
        [](CommandLine& line, const std::string&) { line.noInit = true; } },
    { 0, "no-bell", nullptr, "do not ring the terminal bell for mentions and private messages",
        [](CommandLine& line, const std::string&) { line.noBell = true; } },
    { 'h', "help", nullptr, "show this help and exit",
        [](CommandLine& line, const std::string&) { line.action = CommandLineAction::Help; } },
    { 'V', "version", nullptr, "show the version and exit",
        [](CommandLine& line, const std::string&) { line.action = CommandLineAction::Version; } },
};

const OptionSpec* findShort(char name)
{
    for (const OptionSpec& option : Options) {
        // Rows without a short letter hold 0 and are skipped, so a null character in a word cannot
        // match them.
        if (option.shortName != 0 && option.shortName == name)
            return &option;
    }
    return nullptr;
}

const OptionSpec* findLong(const std::string& name)
{
    for (const OptionSpec& option : Options) {
        // Only the full name matches: "--enc" does not stand for "--encoding".
        if (name == option.longName)
            return &option;
    }
    return nullptr;
}

std::string optionNames(const OptionSpec& option)
{
    // The six blanks are as wide as "  -l, ", so the long names line up whether or not a row has a
    // short letter.
    std::string names = option.shortName ? std::string("  -") + option.shortName + ", " : "      ";
    names += std::string("--") + option.longName;
    if (option.valueName)
        names += std::string("=") + option.valueName;
    return names;
}

// Holds the state of one walk: the position in the arguments and the result so far. It keeps a
// reference to the arguments, which must outlive it.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    CommandLine run()
    {
        bool optionsEnded = false;
        for (next_ = 0; next_ < arguments_.size() && line_.error.empty();) {
            // next_ moves on before the argument is parsed, so an option that needs a value finds
            // it at arguments_[next_] and steps past it.
            const std::string& argument = arguments_[next_++];
            // An empty argument is an operand too, since argument[0] is then the terminating null.
            // A lone "-" is taken here, so the branches below have a second character to look at.
            if (optionsEnded || argument == "-" || argument[0] != '-')
                addOperand(argument);
            else if (argument == "--")
                optionsEnded = true;
            else if (argument[1] == '-')
                parseLong(argument.substr(2));
            else
                parseShorts(argument);
        }
        // An error outranks help and version: "-h --bogus" ends as Error. Without one, the last of
        // -h and -V decides.
        if (!line_.error.empty())
            line_.action = CommandLineAction::Error;
        return line_;
    }

private:
    void fail(const std::string& text)
    {
        if (line_.error.empty())
            line_.error = text;
    }

    // "--name", "--name=value" or "--name value".
    void parseLong(const std::string& text)
    {
        // Split at the first '=' only, so "--load=a=b" gives the value "a=b". Without '=', substr
        // takes the whole text as the name.
        size_t equals = text.find('=');
        std::string name = text.substr(0, equals);
        const OptionSpec* option = findLong(name);
        if (!option)
            return fail("unknown option '--" + name + "'");
        if (!option->valueName) {
            if (equals != std::string::npos)
                return fail("option '--" + name + "' takes no value");
            return option->apply(line_, std::string());
        }
        // "--log=" counts as a value, an empty one, and does not take the next argument.
        if (equals != std::string::npos)
            return option->apply(line_, text.substr(equals + 1));
        if (next_ >= arguments_.size())
            return fail("option '--" + name + "' needs a value");
        // Taken whatever it looks like: in "--log --no-bell" the directory is "--no-bell".
        option->apply(line_, arguments_[next_++]);
    }

    // "-ab" for flags; a value option takes the rest of the word or the
    // next argument.
    void parseShorts(const std::string& word)
    {
        // Flags are applied letter by letter until a value option ends the word: "-nrlboot.js"
        // sets n and r, then loads "boot.js", while "-lr" loads a script named "r".
        for (size_t i = 1; i < word.size(); ++i) {
            const OptionSpec* option = findShort(word[i]);
            if (!option)
                return fail(std::string("unknown option '-") + word[i] + "'");
            if (!option->valueName) {
                option->apply(line_, std::string());
                continue;
            }
            if (i + 1 < word.size())
                return option->apply(line_, word.substr(i + 1));
            if (next_ >= arguments_.size())
                return fail(std::string("option '-") + word[i] + "' needs a value");
            return option->apply(line_, arguments_[next_++]);
        }
    }

    void addOperand(const std::string& argument)
    {
        // Only the latest hub can still take a nick, and only one. "a bob b:411 c" gives hub a
        // with nick bob, then hub b:411 with nick c; in "a b", b is a nick, not a second hub.
        const bool takesNick = !line_.hubs.empty() && !line_.hubs.back().hasNick;
        if (takesNick && argument.find(':') == std::string::npos) {
            line_.hubs.back().hasNick = true;
            line_.hubs.back().nick = argument;
        } else {
            CommandLineHub hub;
            hub.address = argument;
            // The -e given last so far is the one in force here.
            hub.encoding = line_.encoding;
            line_.hubs.push_back(hub);
        }
        // True when the first hub is added and again when its nick arrives, so both reach the
        // single-hub fields. Once a second hub exists the first can no longer change.
        if (line_.hubs.size() == 1) {
            line_.hasHub = true;
            line_.hub = line_.hubs[0].address;
            line_.hasNick = line_.hubs[0].hasNick;
            line_.nick = line_.hubs[0].nick;
        }
    }

    const std::vector<std::string>& arguments_;
    size_t next_ = 0;
    CommandLine line_;
};

} // namespace

// Each call needs a new Parser, because run() resets the position but not line_.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) { return Parser(arguments).run(); }

std::string commandLineHelp()
{
    // Every description starts in one column, two blanks past the longest
    // names, so that a new option never pushes its own row out of line.
    size_t column = 0;
    // With the present table the longest names, such as "  -e, --encoding=CHARSET", take 24
    // characters, so descriptions start after 26.
    for (const OptionSpec& option : Options)
        column = std::max(column, optionNames(option).size() + 2);
    std::string text = "Usage: velt [OPTION]... [HUB [NICK]]...\n"
                       "Connects to HUB (host, host:port or a dchub://, nmdcs://, adc:// or adcs:// URL) as NICK,\n"
                       "asking for the nick when it is not given. HUB may be the name of a hub saved in\n"
                       "~/.config/velt/hubs, which gives its address, nick, password and encoding.\n"
                       "Several HUBs are opened in turn; a HUB without NICK takes the one before it.\n"
                       "-r applies to each; -e applies to the HUBs named after it (given once before\n"
                       "them, to all), and its last value to those named before any and typed at connect.\n";
    for (const OptionSpec& option : Options) {
        std::string names = optionNames(option);
        // Only ever pads: column is at least two more than the length of any names.
        names.resize(column, ' ');
        text += names + option.help + "\n";
    }
    // The console's own vocabulary, in short; velt(1) has it in full.
    text += "At the ':' prompt: connect [HOST[:PORT] [NICK]], connect NAME [NICK], say [TEXT],\n"
        "msg [NICK [TEXT]], userinfo [NICK], loadjs [FILE], users, hubs, hub N [NAME], accept [N],\n"
        "close, js, resetjs, help, quit.\n"
        "In say mode, /msg NICK TEXT (or /pm) sends TEXT privately and /r TEXT answers\n"
        "the last private message; /hub N switches hubs. Lines that name you and private messages are bold\n"
        "and ring the bell, in a terminal without NO_COLOR.\n";
    return text;
}

std::string commandLineVersion() { return std::string("velt ") + VELT_VERSION + "\n"; }
