#pragma once
// The little of the file system the client's own files need.

#include <string>

namespace platform {

// Every missing directory on the way, as mkdir -p; the new ones private to
// the user. False, errno set, when one cannot be made or the path names
// something other than a directory.
bool makeDirectories(const std::string& directory);

// All bytes to the descriptor, through short writes and interruptions.
bool writeAll(int descriptor, const std::string& bytes);

} // namespace platform
