#pragma once
// The hubs the user keeps in $XDG_CONFIG_HOME/velt/hubs, so that a hub is
// opened by its name with its nick, password and encoding, and some at
// every start. One block per hub:
//
//   # comment
//   [work]
//   address = adcs://hub.example.org:1511/?kp=SHA256/...
//   nick = me
//   password = secret
//   encoding = CP1251
//   reconnect = yes
//   autoconnect = yes
//
// Only address is needed. A setting left empty is as if it were not there.
// Passwords are taken only from a file that no one but its owner may read
// or write; from any other file the entries are read without them. What is
// wrong in the file is one line each, naming the file and the line, and is
// skipped; the rest is used.

#include "client/CommandLine.h"

#include <string>
#include <vector>

struct SavedHub {
    // Its tag once open, and what connect and the command line take.
    std::string name;
    // As connect takes it: host[:port] or a URL, keyprint included.
    std::string address;
    std::string nick;
    // Sent when the hub asks; empty for none.
    std::string password;
    // A name iconv knows; empty for the bytes as they come.
    std::string encoding;
    bool reconnect = false;
    // Opened at start, before the start-up script runs.
    bool autoconnect = false;
};

class SavedHubs {
public:
    // $XDG_CONFIG_HOME/velt/hubs, or ~/.config/velt/hubs; empty when
    // neither variable is set.
    static std::string defaultPath();

    // The file at path; no file is no hub and says nothing. warnings gets
    // one line per fault, without a line break.
    static SavedHubs read(const std::string& path, std::vector<std::string>& warnings);
    // The text of the file at path, whose mode bits are permissions.
    static SavedHubs parse(
        const std::string& text, const std::string& path, unsigned permissions, std::vector<std::string>& warnings);

    const std::vector<SavedHub>& hubs() const { return hubs_; }
    // The hub of that name, or null.
    const SavedHub* find(const std::string& name) const;

private:
    std::vector<SavedHub> hubs_;
};

// Whether word may name a saved hub: 1 to 12 letters, digits, '-' or '_',
// not a digit first: never the '.' or ':' of a host name or URL. Where a
// saved name is also a host's one-word name, the saved hub is taken; the
// host is then written word:port.
bool isSavedHubName(const std::string& word);

// On the command line a saved hub's name is a hub of its own, also where
// the word would be the nick of the hub before it ("velt work home").
void separateSavedHubs(std::vector<CommandLineHub>& hubs, const SavedHubs& saved);
