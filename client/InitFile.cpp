#include "client/InitFile.h"

#include <cstdlib>
#include <sys/stat.h>

std::string initFilePath(const char* xdgConfigHome, const char* home)
{
    if (xdgConfigHome && *xdgConfigHome)
        return std::string(xdgConfigHome) + "/velt/init.js";
    if (home && *home)
        return std::string(home) + "/.config/velt/init.js";
    return std::string();
}

std::string initFilePath() { return initFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")); }

bool initFileExists(const std::string& path)
{
    // Anything there, even what cannot be read, is the user's start-up file:
    // loading it then reports why it failed.
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}
