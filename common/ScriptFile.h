#pragma once

#include <string>

// A script file's text: its bytes, as they are, up to the first zero byte.
// False when the file cannot be opened (a directory cannot). Reading stops
// at that byte, so a device such as /dev/zero ends at once.
bool readScriptFile(const std::string& name, std::string& text);
