/*
 * Keeps keyprints in a plain text file that is read afresh on each look-up, so edits by hand count
 * at once. A new hub is appended, while a changed keyprint means rewriting the whole file. Reading
 * and rewriting both recognise a hub's lines by isLineOf, so they agree on which lines are its
 * own.
 */
#include "hub/KnownHubs.h"

#include "common/DataFolder.h"
#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

std::string KnownHubs::defaultPath() { return defaultPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

std::string KnownHubs::defaultPath(const char* xdgDataHome, const char* home)
{
    const std::string folder = dataFolderPath(xdgDataHome, home);
    // An empty folder must stay empty: remember tells by the empty path that no place for the file
    // is known.
    return folder.empty() ? folder : folder + "/known_hubs";
}

namespace {

// line := HOST:PORT ' ' KEYPRINT; comments start with '#'.
bool isLineOf(const std::string& line, const std::string& hub)
{
    const size_t blank = line.find(' ');
    // The lengths must agree as well as the text: "hub.example:41" has 14 characters, so a line
    // for "hub.example:411", with its blank at 15, is not taken for it.
    return !line.empty() && line[0] != '#' && blank != std::string::npos && blank == hub.size()
        && line.compare(0, blank, hub) == 0;
}

} // namespace

std::string KnownHubs::find(const std::string& hub) const
{
    std::ifstream file(path_);
    std::string line;
    // The last line for a hub wins, should the user have added one by hand.
    std::string found;
    // A file that cannot be opened yields no lines, so it looks the same as an unknown hub.
    while (std::getline(file, line)) {
        if (isLineOf(line, hub))
            found = line.substr(hub.size() + 1);
    }
    return found;
}

bool KnownHubs::remember(const std::string& hub, const std::string& keyprint, std::string& error) const
{
    const size_t slash = path_.rfind('/');
    // A bare file name, or a file directly under "/", has no folder to make.
    if (path_.empty() || (slash != std::string::npos && slash > 0 && !platform::makeDirectories(path_.substr(0, slash)))) {
        error = path_.empty() ? "neither XDG_DATA_HOME nor HOME is set" : std::strerror(errno);
        return false;
    }
    const int descriptor = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    // A file someone made wider than the user's own is narrowed again.
    const bool written = ::fchmod(descriptor, 0600) == 0 && platform::writeAll(descriptor, hub + " " + keyprint + "\n");
    // Read before close, which may set errno itself.
    if (!written)
        error = std::strerror(errno);
    ::close(descriptor);
    return written;
}

bool KnownHubs::replace(const std::string& hub, const std::string& keyprint, std::string& error) const
{
    struct stat info {};
    if (path_.empty() || ::stat(path_.c_str(), &info) != 0)
        return remember(hub, keyprint, error);
    std::string text;
    // Cleared so that a refusal which sets no errno can be told from a system error.
    errno = 0;
    if (!readDataFile(path_, text)) {
        error = errno ? std::strerror(errno) : "not a file Velt wrote";
        return false;
    }
    std::string kept;
    std::istringstream lines(text);
    // Each kept line gets its line break back, even a last one that had none, so the new entry
    // starts on a line of its own.
    for (std::string line; std::getline(lines, line);)
        if (!isLineOf(line, hub))
            kept += line + "\n";
    if (!writeDataFile(path_, kept + hub + " " + keyprint + "\n")) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
