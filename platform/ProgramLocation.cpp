/*
 * Finds the program's folder by reading the /proc/self/exe link and cutting its target at the last
 * slash.
 */
#include "platform/ProgramLocation.h"

#include <climits>
#include <unistd.h>

namespace platform {

std::string executableFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink shortens a long target without an error, so a completely filled buffer counts as
    // failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return std::string();
    std::string file(path, static_cast<size_t>(length));
    return file.substr(0, file.rfind('/'));
}

} // namespace platform
