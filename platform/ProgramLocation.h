#pragma once
// Where the running program's own file is, for finding what was installed
// beside it.

#include <string>

namespace platform {

// The folder that holds the running program, links resolved; empty when the
// system does not say.
std::string executableFolder();

} // namespace platform
