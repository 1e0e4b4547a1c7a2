#include "script/ScriptMemory.h"

#include <unordered_set>
#include <vector>

namespace veltscript {
namespace scriptmemory {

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
} // namespace veltscript
