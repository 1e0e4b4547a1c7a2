#pragma once
// Where the start-up file is: the script the client runs at every start,
// before the -l scripts, for the bots a user always wants.

#include <string>

// xdgConfigHome "/velt/init.js", or home "/.config/velt/init.js" when that
// is unset (null) or empty, as $XDG_CONFIG_HOME and $HOME are read; empty
// when neither is set.
std::string initFilePath(const char* xdgConfigHome, const char* home);

// The same from the environment.
std::string initFilePath();

// Whether there is anything at path to load.
bool initFileExists(const std::string& path);
