// What the script fuzz targets share: a bound on what a script may allocate
// (counted by the replaced operator new) and the face of the client a bot
// finds, without a screen, a hub or the network behind it.
#ifndef VELT_FUZZ_SCRIPTHARNESS_H
#define VELT_FUZZ_SCRIPTHARNESS_H

#include <cstddef>

#include "script/ScriptInternals.h"

namespace veltscript {

// A script that doubles a text thirty times asks for gigabytes: its own
// work, not a fault. Past the first mark its run ends at the next statement;
// past the second (one statement can still multiply what it has) every
// allocation fails, and the run ends with std::bad_alloc.
constexpr size_t SoftAllocationMark = size_t(64) << 20;
constexpr size_t HardAllocationMark = size_t(256) << 20;

// Counts what engine's script allocates from now on (null: nobody's).
void watchAllocations(CScriptEngine* engine);
// What the watched script has allocated so far.
size_t allocationsWatched();

// The built-ins and what a bot finds in the client, with the random and
// clock natives fixed, so that two runs of one script can be compared.
void installClientFace(CScriptEngine& engine);

} // namespace veltscript

#endif
