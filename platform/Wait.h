#pragma once

#include <initializer_list>
#include <vector>

namespace platform {

// Sleeps until one of the descriptors can be read (or has hung up), or
// timeoutMs has passed. Negative descriptors are left out; with none left
// this is a plain sleep.
void waitForReadable(std::initializer_list<int> descriptors, int timeoutMs);

// Sleeps until the descriptor can take more bytes (or has failed), or
// timeoutMs has passed.
void waitForWritable(int descriptor, int timeoutMs);

// Both at once: until one of readable can be read, writable can take bytes,
// or timeoutMs has passed; negative descriptors are left out.
void waitForEither(std::initializer_list<int> readable, int writable, int timeoutMs);

// The same for any number of descriptors of either kind.
void waitForAny(const std::vector<int>& readable, const std::vector<int>& writable, int timeoutMs);

} // namespace platform
