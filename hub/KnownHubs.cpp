/*
 * Keeps hub keyprints in a text file that is read afresh for each look-up and only appended to, so
 * nothing is cached between calls. Because the last matching line wins, a keyprint remembered
 * later overrides an earlier one without the file being rewritten.
 */
#include "hub/KnownHubs.h"

#include "common/DataFolder.h"
#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

std::string KnownHubs::defaultPath() { return defaultPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

std::string KnownHubs::defaultPath(const char* xdgDataHome, const char* home)
{
    // An empty folder stays empty; with the name joined on, it would point to /known_hubs at the
    // root.
    const std::string folder = dataFolderPath(xdgDataHome, home);
    return folder.empty() ? folder : folder + "/known_hubs";
}

std::string KnownHubs::find(const std::string& hub) const
{
    // A file that cannot be opened yields no lines, so the hub counts as unknown.
    std::ifstream file(path_);
    std::string line;
    // The last line for a hub wins, should the user have added one by hand.
    std::string found;
    while (std::getline(file, line)) {
        const size_t blank = line.find(' ');
        if (line.empty() || line[0] == '#')
            continue;
        if (blank != std::string::npos && line.compare(0, blank, hub) == 0 && blank == hub.size())
            found = line.substr(blank + 1);
    }
    return found;
}

bool KnownHubs::remember(const std::string& hub, const std::string& keyprint, std::string& error) const
{
    // A bare file name, or one directly under the root, has no folder to make.
    const size_t slash = path_.rfind('/');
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
    // Read before close, which may overwrite errno.
    if (!written)
        error = std::strerror(errno);
    ::close(descriptor);
    return written;
}
