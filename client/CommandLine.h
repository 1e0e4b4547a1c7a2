#pragma once
// The program's command line: options from one table, then the hubs to
// open, each an address and maybe a nick.
//
//   velt [OPTION]... [HUB [NICK]]...
//
// After a HUB, a word is its NICK unless it is written as a URL or with a
// port (it holds a ':'); any other word names the next HUB.
// An option is written "-x VALUE", "-xVALUE", "--long=VALUE" or
// "--long VALUE"; flags without a value may be joined ("-ab"); "--" ends
// the options. Adding an option is a field below and a row in the table of
// CommandLine.cpp.

#include <cstddef>
#include <string>
#include <vector>

enum class CommandLineAction {
    Run,     // start the client
    Help,    // print commandLineHelp() on standard output, exit 0
    Version, // print commandLineVersion() on standard output, exit 0
    Error,   // print error and commandLineHelp() on standard error, exit 2
};

// One HUB [NICK] of the operands.
struct CommandLineHub {
    std::string address;
    bool hasNick = false;
    std::string nick;
    // The -e in force where the hub was named; empty: CommandLine::encoding.
    std::string encoding;
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    // One line, without the program name and line break.
    std::string error;

    // -l SCRIPT, in the order given.
    std::vector<std::string> scripts;
    // -r: connect again when the hub connection ends on its own.
    bool reconnect = false;
    // -e CHARSET: the hub's text encoding, a name iconv knows; empty: bytes
    // pass unchanged. The last one given, for the hubs typed at connect and
    // those named before any -e.
    std::string encoding;
    // --log DIR: where the chat log files go; empty: no log.
    std::string logDirectory;
    // --script-memory MB: the most the scripts' values may hold.
    size_t scriptMemoryMB = 256;
    // --file-limit MB, --folder-limit MB: what the bots' stored texts may
    // take, each and together.
    size_t fileLimitMB = 16;
    size_t folderLimitMB = 256;
    // -n: the start-up file is not run.
    bool noInit = false;
    // --no-bell: mentions and private messages stand out without a bell.
    bool noBell = false;
    // The operands, in order.
    std::vector<CommandLineHub> hubs;
    // The first of them, as they were when only one hub could be named.
    bool hasHub = false;
    std::string hub;
    bool hasNick = false;
    std::string nick;
};

// arguments without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage line and one line per option.
std::string commandLineHelp();
// "velt " and the version, with a line break.
std::string commandLineVersion();
