#pragma once
// What the client printed, made comparable: its time stamps change by the minute.

#include <regex>
#include <string>

namespace testsupport {

// The transcript with every "[HH:MM]" replaced by "[TS]".
inline std::string stamped(const std::string& output)
{
    static const std::regex stamp("\\[[0-2][0-9]:[0-5][0-9]\\]");
    return std::regex_replace(output, stamp, "[TS]");
}

} // namespace testsupport
