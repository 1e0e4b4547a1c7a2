#pragma once

#include <string>

// "[HH:MM]" from the current local time; almost every console line starts
// with it.
std::string timeStamp();
