#pragma once
// The folder where Velt keeps what it must remember about the user between
// runs (the client id, the hubs' certificates): $XDG_DATA_HOME/velt, or
// ~/.local/share/velt when that variable is unset or empty. It and its
// files are the user's alone.

#include <string>

// The folder's path from the two variables' values (either may be null);
// empty when neither gives a place.
std::string dataFolderPath(const char* xdgDataHome, const char* home);
// The same from this process's environment.
std::string dataFolderPath();

// Creates the folder and every missing one above it, readable by the user
// alone; true when it is there afterwards.
bool makeDataFolder(const std::string& path);

// Reads a whole small file of the folder; false when it cannot be read.
// permissions, when given, receives the file's mode bits (0600 and the like)
// as they were when it was read.
bool readDataFile(const std::string& path, std::string& contents, unsigned* permissions = nullptr);
// Writes the file whole, mode 0600 (a new file replaces the old one only
// once it is complete); false when that fails.
bool writeDataFile(const std::string& path, const std::string& contents);
