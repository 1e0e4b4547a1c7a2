/*
 * Turns an INI-like text of saved hubs into a list of SavedHub records and looks them up by name.
 * Reading a path passes the file's text and permission bits to a one-shot parser, which goes line
 * by line, gathers the current block in one record and adds it to the list when the next header or
 * the end of the text closes the block. Faults become warnings for the caller to show, and parsing
 * goes on after them. The list then also decides which nicks on the command line are really names
 * of saved hubs.
 */
#include "client/SavedHubs.h"

#include "client/ConfigFolder.h"
#include "common/DataFolder.h"
#include "common/StringUtil.h"
#include "common/TextEncoding.h"
#include "hub/HubAddress.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sys/stat.h>

namespace {

// The carriage return is among them so that a file with CRLF line ends reads the same.
const char* const Blanks = " \t\r";

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(Blanks);
    // Text of nothing but blanks must stop here: npos is no valid start for substr.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

bool isSettingKey(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-'
            || c == '_';
    });
}

// Reads the lines of one file; a hub is kept once its block has ended
// without a fault that makes it unusable.
class Parser {
public:
    // The path, hubs and warnings are held by reference and must outlive the parser. Passwords
    // count as private when group and others have no permission bit: mode 0600 & 077 is 0, while
    // 0640 & 077 is 040 and refuses them.
    Parser(const std::string& path, unsigned permissions, std::vector<SavedHub>& hubs,
        std::vector<std::string>& warnings)
        : path_(path), keepsPasswords_((permissions & 077) == 0), permissions_(permissions), hubs_(hubs),
          warnings_(warnings)
    {
    }

    // file := { line '\n' }
    void run(const std::string& text)
    {
        const std::vector<std::string> lines = splitString(text, "\n");
        for (size_t i = 0; i < lines.size(); i++) {
            lineNumber_ = static_cast<int>(i + 1);
            parseLine(trimmed(lines[i]));
        }
        // No header follows the last block, so it is closed here or it would be lost.
        endBlock();
    }

private:
    // line := blank | ('#' | ';') comment | '[' name ']' | key '=' value
    void parseLine(const std::string& line)
    {
        if (line.empty() || line[0] == '#' || line[0] == ';')
            return;
        // A lone "[" fails the second test, so the line has at least two characters here and
        // size() - 2 cannot wrap.
        if (line[0] == '[' && line.back() == ']')
            return startBlock(trimmed(line.substr(1, line.size() - 2)));
        // Split at the first '=', so a value may hold more of them: "password = a=b" gives "a=b".
        // A '#' inside a value is kept too.
        const size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
        if (!isSettingKey(key))
            return warn("expected [NAME], KEY = VALUE or a # comment; line skipped.");
        if (!inBlock_)
            return warn("a setting before the first [NAME]; line skipped.");
        const std::string value = trimmed(line.substr(equals + 1));
        // In a skipped block the lines are still checked for their form, but the settings are
        // passed over without a word about their values.
        if (!skipped_)
            applySetting(key, value);
    }

    void startBlock(const std::string& name)
    {
        // Must come before the resets below, since it still reads the old block's record, lines
        // and flags. It also puts the old hub in the list, where the check for a second hub of the
        // same name finds it.
        endBlock();
        inBlock_ = true;
        skipped_ = false;
        addressLine_ = 0;
        blockLine_ = lineNumber_;
        hub_ = SavedHub();
        hub_.name = name;
        if (!isSavedHubName(name))
            skipBlock("bad hub name \"" + name + "\": 1 to 12 letters, digits, '-' or '_', not a digit first");
        else if (std::any_of(hubs_.begin(), hubs_.end(), [&](const SavedHub& hub) { return hub.name == name; }))
            skipBlock("a second hub named \"" + name + "\"");
    }

    void applySetting(const std::string& key, const std::string& value)
    {
        if (key == "address")
            takeAddress(value);
        else if (key == "nick")
            hub_.nick = value;
        else if (key == "password")
            takePassword(value);
        else if (key == "encoding")
            takeEncoding(value);
        else if (key == "reconnect")
            takeSwitch(key, value, hub_.reconnect);
        else if (key == "autoconnect")
            takeSwitch(key, value, hub_.autoconnect);
        else
            warn("unknown setting \"" + key
                + "\" (address, nick, password, encoding, reconnect, autoconnect); line skipped.");
    }

    void takeAddress(const std::string& value)
    {
        addressLine_ = lineNumber_;
        HubAddress target;
        std::string problem;
        if (!value.empty() && !parseHubAddress(value, target, problem)) {
            skipped_ = true;
            return warn(problem + " Hub skipped.");
        }
        hub_.address = value;
    }

    void takePassword(const std::string& value)
    {
        if (keepsPasswords_) {
            hub_.password = value;
            return;
        }
        // Said once for the file: its passwords may be known to others.
        if (!value.empty() && !refusedPasswords_) {
            // Not reset by a new block, which keeps the warning to one per file. The hub itself is
            // kept, without its password.
            refusedPasswords_ = true;
            warnings_.push_back(formatString("Not using the passwords in %s: others may read or change it (mode %03o); "
                                             "chmod 600 it to use them.",
                path_.c_str(), permissions_ & 0777));
        }
    }

    void takeEncoding(const std::string& value)
    {
        if (!value.empty() && !TextEncoding::isKnown(value))
            return warn("unknown encoding \"" + value + "\"; line skipped.");
        hub_.encoding = value;
    }

    void takeSwitch(const std::string& key, const std::string& value, bool& flag)
    {
        // An empty value means no; a wrong one leaves the flag as it was.
        if (value == "yes" || value == "no" || value.empty())
            flag = value == "yes";
        else
            warn(key + " is yes or no, not \"" + value + "\"; line skipped.");
    }

    void endBlock()
    {
        if (!inBlock_ || skipped_)
            return;
        if (hub_.address.empty()) {
            // A bad address has said so at its own line.
            if (addressLine_ == 0)
                warnAt(blockLine_, "the hub \"" + hub_.name + "\" has no address; hub skipped.");
            return;
        }
        // Checked at the end of the block because the nick may come after autoconnect. The hub
        // stays in the list and can still be opened by name.
        if (hub_.autoconnect && hub_.nick.empty()) {
            warnAt(blockLine_, "the hub \"" + hub_.name + "\" has no nick to connect with at start; not opened at start.");
            hub_.autoconnect = false;
        }
        hubs_.push_back(hub_);
    }

    void skipBlock(const std::string& why)
    {
        skipped_ = true;
        warn(why + "; hub skipped.");
    }

    void warn(const std::string& text) { warnAt(lineNumber_, text); }
    // Takes the line apart from lineNumber_, which has already moved on to the next header when
    // endBlock() complains about a block.
    void warnAt(int line, const std::string& text)
    {
        warnings_.push_back(path_ + ":" + std::to_string(line) + ": " + text);
    }

    const std::string& path_;
    const bool keepsPasswords_;
    const unsigned permissions_;
    std::vector<SavedHub>& hubs_;
    std::vector<std::string>& warnings_;
    int lineNumber_ = 0;
    bool inBlock_ = false;
    // The block has a fault that rules its hub out; endBlock() then drops the record.
    bool skipped_ = false;
    bool refusedPasswords_ = false;
    int blockLine_ = 0;
    int addressLine_ = 0;
    SavedHub hub_;
};

} // namespace

std::string SavedHubs::defaultPath() { return configFilePath("hubs"); }

SavedHubs SavedHubs::read(const std::string& path, std::vector<std::string>& warnings)
{
    struct stat info {};
    // Having no file is normal and gives an empty list without a warning. Other stat failures go
    // on to the read, which reports its own failure.
    if (path.empty() || (::stat(path.c_str(), &info) != 0 && errno == ENOENT))
        return SavedHubs();
    std::string text;
    unsigned permissions = 0;
    if (!readDataFile(path, text, &permissions)) {
        warnings.push_back("Couldn't read the saved hubs in " + path + ".");
        return SavedHubs();
    }
    return parse(text, path, permissions, warnings);
}

SavedHubs SavedHubs::parse(
    const std::string& text, const std::string& path, unsigned permissions, std::vector<std::string>& warnings)
{
    SavedHubs saved;
    Parser(path, permissions, saved.hubs_, warnings).run(text);
    return saved;
}

// The pointer leads into this object's own list, so it must not be used after the object is
// destroyed or assigned anew. Letter case counts.
const SavedHub* SavedHubs::find(const std::string& name) const
{
    for (const SavedHub& hub : hubs_)
        if (hub.name == name)
            return &hub;
    return nullptr;
}

bool isSavedHubName(const std::string& word)
{
    // A leading digit is refused, so a name cannot look like the number that OpenHub::tag() gives
    // a hub without one.
    if (word.empty() || word.size() > 12 || std::isdigit(static_cast<unsigned char>(word[0])))
        return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

// A nick that equals a saved hub's name becomes a hub of its own, right after the one it was given
// to: address "a" with nick "home" turns into "a" without a nick, then "home", both with the same
// encoding.
void separateSavedHubs(std::vector<CommandLineHub>& hubs, const SavedHubs& saved)
{
    for (size_t i = 0; i < hubs.size(); i++) {
        if (!hubs[i].hasNick || !saved.find(hubs[i].nick))
            continue;
        // A separate copy, filled before the nick is cleared. The insert may move the vector's
        // elements, which is also why the loop goes by index.
        CommandLineHub named;
        named.address = hubs[i].nick;
        named.encoding = hubs[i].encoding;
        hubs[i].hasNick = false;
        hubs[i].nick.clear();
        hubs.insert(hubs.begin() + static_cast<long>(i) + 1, named);
    }
}
