#include "script/ScriptMemory.h"

#include "script/VeltScript.h"

#include <unordered_set>
#include <vector>

namespace scriptmemory {

namespace {

// Plain data, so that the thread's copy needs no set-up on first use.
struct Count {
    size_t inUse = 0;
    size_t limit = 0; // 0: no engine is running, or it has no limit
    unsigned run = 0;
    int depth = 0;
    bool exhausted = false;
};

thread_local Count count;

// A short text lives inside the value's own block.
constexpr size_t InlineText = sizeof(std::string) - 1;

size_t heldByText(const CScriptVar& value)
{
    const size_t capacity = value.textValue.capacity();
    return capacity > InlineText ? capacity : 0;
}

} // namespace

void countBlock(size_t bytes) { count.inUse += bytes; }

void uncountBlock(size_t bytes) { count.inUse -= bytes; }

void countText(CScriptVar& value)
{
    const size_t held = heldByText(value);
    count.inUse += held - value.countedText;
    value.countedText = held;
    if (held > 0)
        value.builtInRun = count.run;
}

void uncountText(CScriptVar& value)
{
    count.inUse -= value.countedText;
    value.countedText = 0;
}

void noteBuilt(CScriptVar& value) { value.builtInRun = count.run; }

size_t bytesInUse() { return count.inUse; }

bool isExhausted() { return count.limit > 0 && count.inUse > count.limit; }

void markExhausted() { count.exhausted = true; }

bool wasExhausted() { return count.exhausted; }

Run::Run(size_t limit) : savedLimit_(count.limit), outermost_(count.depth == 0), number_(count.run)
{
    if (outermost_) {
        number_ = ++count.run;
        // 0 is the number of values built outside any run.
        if (number_ == 0)
            number_ = ++count.run;
        count.limit = limit;
        count.exhausted = false;
    }
    count.depth++;
}

Run::~Run()
{
    count.depth--;
    count.limit = savedLimit_;
}

void Run::freeWhatItBuilt(CScriptEngine& engine)
{
    // Older values are walked (each once: values may hold each other), and
    // their entries to this run's values dropped; nothing below those is
    // walked, as it goes with them or stays held by older values walked anyway.
    std::unordered_set<CScriptVar*> seen;
    std::vector<CScriptVar*> left { engine.getGlobalObject() };
    seen.insert(engine.getGlobalObject());
    while (!left.empty()) {
        CScriptVar* value = left.back();
        left.pop_back();
        for (CScriptVarRef* entry = value->firstRef; entry;) {
            CScriptVarRef* next = entry->nextRef;
            CScriptVar* target = entry->target;
            if (target->builtInRun == number_)
                value->dropChild(entry);
            else if (seen.insert(target).second)
                left.push_back(target);
            entry = next;
        }
    }
}

} // namespace scriptmemory
