/*
 * Joins strings only, without looking at the disk or creating a folder; a variable that is null or
 * empty falls through to the next choice.
 */
#include "client/ConfigFolder.h"

#include <cstdlib>

std::string configFilePath(const char* xdgConfigHome, const char* home, const std::string& name)
{
    if (xdgConfigHome && *xdgConfigHome)
        return std::string(xdgConfigHome) + "/velt/" + name;
    if (home && *home)
        return std::string(home) + "/.config/velt/" + name;
    return std::string();
}

std::string configFilePath(const std::string& name)
{
    return configFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), name);
}
