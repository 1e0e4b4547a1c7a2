#pragma once

#include <string>

// "[HH:MM]" from the current local time; almost every console line starts
// with it.
std::string timeStamp();

// "[YYYY-MM-DD HH:MM:SS]" from the current local time, for the chat log.
std::string dateTimeStamp();
