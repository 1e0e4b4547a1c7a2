#include "client/InitFile.h"

#include "client/ConfigFolder.h"

#include <sys/stat.h>

std::string initFilePath(const char* xdgConfigHome, const char* home)
{
    return configFilePath(xdgConfigHome, home, "init.js");
}

std::string initFilePath() { return configFilePath("init.js"); }

bool initFileExists(const std::string& path)
{
    // Anything there, even what cannot be read, is the user's start-up file:
    // loading it then reports why it failed.
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}
