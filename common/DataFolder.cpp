/*
 * Locates and creates the folder for the user's remembered data, and reads and writes its small
 * files whole. Reading takes only regular files up to a size limit; writing fills a neighbouring
 * file and renames it into place.
 */
#include "common/DataFolder.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a data file may hold: a few lines. Anything longer is not ours.
constexpr off_t MaxDataFileBytes = 1024 * 1024;

} // namespace

std::string dataFolderPath(const char* xdgDataHome, const char* home)
{
    // An empty value counts as unset; otherwise the path would be "/velt", at the root.
    if (xdgDataHome && *xdgDataHome)
        return std::string(xdgDataHome) + "/velt";
    if (home && *home)
        return std::string(home) + "/.local/share/velt";
    return std::string();
}

std::string dataFolderPath() { return dataFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

bool makeDataFolder(const std::string& path) { return !path.empty() && platform::makeDirectories(path); }

bool readDataFile(const std::string& path, std::string& contents, unsigned* permissions)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxDataFileBytes;
    if (permissions)
        *permissions = static_cast<unsigned>(info.st_mode & 07777);
    contents.clear();
    char buffer[4096];
    while (ok) {
        ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        contents.append(buffer, static_cast<size_t>(n));
        // The file may grow after fstat, so the limit is checked again as the data comes in.
        ok = contents.size() <= static_cast<size_t>(MaxDataFileBytes);
    }
    ::close(descriptor);
    return ok;
}

bool writeDataFile(const std::string& path, const std::string& contents)
{
    const std::string temporary = path + ".new";
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    // Synced before the rename, so that a crash does not leave the name on unwritten data.
    bool ok = platform::writeAll(descriptor, contents) && ::fsync(descriptor) == 0;
    // close() stands first, so it runs even when writing failed.
    ok = ::close(descriptor) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}
