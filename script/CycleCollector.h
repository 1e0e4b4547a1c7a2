// Frees reference cycles that nothing outside them holds any more, by trial
// deletion over the values' reference counts. Private to the library.
//
// A value whose count drops and stays above zero may have just lost the
// last outside reference into a cycle: if it has children it becomes a
// candidate. A collection subtracts, from a copy of the count of every
// value reachable from the candidates, the references that come from other
// such values; what is left over comes from outside (scopes, temporaries,
// the engine, an embedder), and everything reachable from a value with
// such a reference stays. The rest is garbage held only by itself.
//
// Values without children are left out of the trial: they cannot be part
// of a cycle, and their counts stay as they are. Garbage releases them
// through its entries in the usual way. Most of them are numbers and texts,
// which a child list's entry knows without reading the value.
#ifndef VELT_SCRIPT_CYCLECOLLECTOR_H
#define VELT_SCRIPT_CYCLECOLLECTOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/ScriptInternals.h"

namespace veltscript {

// Values alive on the calling thread (a test and benchmark hook, and the
// bound of every list a collection needs).
size_t liveScriptValues();
// Entries alive on the calling thread: children and temporaries.
size_t liveScriptEntries();
// Values on the calling thread that have children although an entry was
// bound to them as a leaf: while there are any, no entry is trusted to know
// that its target has none.
size_t liveGrownLeaves();

// Values carry no pointer to an engine, so the candidates of the values a
// thread makes and releases are kept per thread, like the value blocks;
// a value belongs to the thread that made it.
class CycleCollector {
public:
    static CycleCollector& forThisThread();

    CycleCollector();
    ~CycleCollector();
    CycleCollector(const CycleCollector&) = delete;
    CycleCollector& operator=(const CycleCollector&) = delete;

    void addCandidate(CScriptVar* value);
    void forgetCandidate(CScriptVar* value);
    size_t candidateCount() const { return candidates.size() - vacated; }
    // Whether enough candidates have gathered to be worth a collection.
    bool isDue() const { return candidateCount() >= dueAt; }

    // Scripts running on this thread: values may then be held by raw
    // pointers on the native stack, so only a forced collection runs.
    void enterScript() { runningScripts++; }
    void leaveScript() { runningScripts--; }
    bool scriptRunning() const { return runningScripts > 0; }

    // Frees the garbage cycles among the candidates' reach; returns how
    // many values it freed. Does nothing while a script runs.
    size_t collect();
    // The same even while a script runs: for a harness that checks that
    // a collection between any two statements changes nothing.
    size_t collectNow();

private:
    enum Mark : unsigned char { BLACK = 0, GRAY, PENDING, WHITE };
    using Slot = uint32_t;  // a value's place in the trial

    bool reachesPart(const CScriptVarRef* entry) const;
    void markGray(const std::vector<CScriptVar*>& roots);
    void takeEdge(CScriptVar* child);
    void joinTrial(CScriptVar* value);
    void scan(Slot root);
    void scanBlack(Slot value);
    void detachGarbage();
    void leaveTrial();
    size_t freeGarbage();
    void takeCandidates(std::vector<CScriptVar*>& roots);
    void compact();

    std::vector<CScriptVar*> candidates;  // vacated slots hold null
    size_t vacated = 0;
    size_t dueAt;
    int runningScripts = 0;
    bool leafEntriesKnown = true;  // liveGrownLeaves() was 0 as the collection began
    // Lists of one collection, each reserved for every live value first, so
    // that no allocation can fail half-way. By slot: the values, what is
    // left of each one's count in the trial, its mark in the scan, and
    // where its targets start in edges.
    std::vector<CScriptVar*> trial;
    std::vector<int> counts;
    std::vector<unsigned char> marks;
    std::vector<Slot> edgeStart;
    std::vector<Slot> edges;
    std::vector<Slot> pending;
    std::vector<Slot> stack;
    std::vector<Slot> whites;
    // Entries from garbage to garbage are pointed here before their value
    // is deleted, so that no garbage value is released twice.
    CScriptVar sink;
};

} // namespace veltscript

#endif
