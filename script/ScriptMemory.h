#pragma once
// What the values of the scripts running on this thread hold, counted
// against the running engine's limit: value and entry blocks as they are
// made and released, and the text of each value as it is set. A script
// past the limit fails its next statement with "Out of memory", and what
// that run built is let go once the error has left it.
//
// The count is per thread, as the block caches are: values are made and
// released where no engine is at hand.

#include <cstddef>

class CScriptEngine;
class CScriptVar;

namespace scriptmemory {

void countBlock(size_t bytes);
void uncountBlock(size_t bytes);
// Brings the bytes counted for the value's text up to date; and lets them
// go, as the value ends.
void countText(CScriptVar& value);
void uncountText(CScriptVar& value);
// Marks the value as built by the current run (see Run).
void noteBuilt(CScriptVar& value);

size_t bytesInUse();
// Whether the running engine's limit has been passed.
bool isExhausted();
// Notes that the current run failed for it (or the system ran out), and
// asks whether it did; the outermost run starts with a clean note.
void markExhausted();
bool wasExhausted();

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
