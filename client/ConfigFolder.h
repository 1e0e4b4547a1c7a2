#pragma once
// The folder of the files the user writes to set Velt up (the start-up
// script, the saved hubs): $XDG_CONFIG_HOME/velt, or ~/.config/velt when
// that variable is unset or empty.

#include <string>

// The path of the file name in that folder, from the two variables'
// values (either may be null); empty when neither gives a place.
std::string configFilePath(const char* xdgConfigHome, const char* home, const std::string& name);

// The same from this process's environment.
std::string configFilePath(const std::string& name);
