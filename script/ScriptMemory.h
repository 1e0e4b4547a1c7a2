#pragma once
// What the values of the scripts running on this thread hold, counted
// against the running engine's limit: value and entry blocks as they are
// made and released, and the text of each value as it is set. A script
// past the limit fails its next statement with "Out of memory", and what
// that run built is let go once the error has left it.
//
// The count is per thread, as the block caches are: values are made and
// released where no engine is at hand.

#include "script/ScriptInternals.h"

#include <cstddef>
#include <new>
#include <string>

namespace veltscript {
namespace scriptmemory {

// Plain data, so that the thread's copy needs no set-up on first use and
// the counting below, done for every value made, stays a few instructions.
struct Count {
    size_t inUse;
    size_t limit; // 0: no engine is running, or it has no limit
    unsigned run;
    int depth;
    bool exhausted;
};
inline thread_local Count count {};

// A short text lives inside the value's own block.
constexpr size_t InlineText = sizeof(std::string) - 1;

inline void countBlock(size_t bytes) { count.inUse += bytes; }
inline void uncountBlock(size_t bytes) { count.inUse -= bytes; }

// Brings the bytes counted for the value's text up to date; a text that
// grew counts as built by the current run.
inline void countText(CScriptVar& value)
{
    const size_t capacity = value.textValue.capacity();
    const size_t held = capacity > InlineText ? capacity : 0;
    count.inUse += held - value.countedText;
    if (held > value.countedText)
        value.builtInRun = count.run;
    value.countedText = held;
}
// Lets the counted text bytes go, as the value ends.
inline void uncountText(CScriptVar& value) { count.inUse -= value.countedText; }
// Marks the value as built by the current run (see Run).
inline void noteBuilt(CScriptVar& value) { value.builtInRun = count.run; }

inline size_t bytesInUse() { return count.inUse; }
// Whether the running engine's limit has been passed.
inline bool isExhausted() { return count.limit > 0 && count.inUse > count.limit; }
// A text being written out (a dump, JSON) counts as it grows: values shared
// along many paths are written once per path, far past what they hold. Past
// the limit it fails as an allocation does, which a run reports as out of
// memory.
inline void checkRoomFor(size_t textBytes)
{
    if (count.limit > 0 && count.inUse + textBytes > count.limit)
        throw std::bad_alloc();
}
// Notes that the current run failed for it (or the system ran out), and
// asks whether it did; the outermost run starts with a clean note.
inline void markExhausted() { count.exhausted = true; }
inline bool wasExhausted() { return count.exhausted; }

// One engine run (execute, evalExpressions). The outermost of nested runs
// sets the limit and numbers the run; the values made or grown meanwhile
// carry its number.
class Run {
public:
    Run(size_t limit);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool isOutermost() const { return outermost_; }
    // After an "Out of memory" has unwound the run: every entry, reachable
    // from the engine's global object, that points at a value this run
    // built is dropped, and so, with its last reference, is the value.
    void freeWhatItBuilt(CScriptEngine& engine);

private:
    size_t savedLimit_;
    bool outermost_;
    unsigned number_;
};

} // namespace scriptmemory
} // namespace veltscript
