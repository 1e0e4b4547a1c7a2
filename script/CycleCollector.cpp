#include "script/CycleCollector.h"

#include <algorithm>
#include <climits>
#include <new>

namespace veltscript {

namespace {

// Candidates that make a collection due: enough that a bot which leaves a
// few cycles per chat line is collected every thousand lines or so.
constexpr size_t MINIMUM_DUE = 4096;
constexpr size_t COMPACT_AT = 1024;

bool takesPart(const CScriptVar* value)
{
    return value->firstRef != nullptr;
}

// A traversal is a chase of pointers through memory the script filled in
// any order. Values wait in a queue, their first and last entries asked
// for as they join it; each step further down the queue asks for one more
// entry of its list and for the targets of those before, so that the front
// finds the short lists most values have in the cache.
constexpr size_t PREFETCH_STEP = 8;
constexpr int PREFETCH_STAGES = 4;
// Entries of a child list read ahead of the first target asked for.
constexpr int STRETCH = 16;

// A short list, a linked node's, is then read without waiting for one
// entry to learn where the next is.
void prefetchFirstEntries(const CScriptVar* value)
{
    __builtin_prefetch(value->firstRef);
    __builtin_prefetch(value->lastRef);
}

void prefetchEntries(const CScriptVar* value, int known)
{
    const CScriptVarRef* r = value->firstRef;
    for (int i = 0; r && i < known; i++) {
        if (r->mayTakePart)
            __builtin_prefetch(r->target);
        r = r->nextRef;
    }
    if (r)
        __builtin_prefetch(r);
}

// A short queue (a few long chains) has its last value asked for instead.
void prefetchAhead(const std::vector<CScriptVar*>& queue, size_t next)
{
    size_t last = queue.size() - 1;
    for (int stage = 1; stage <= PREFETCH_STAGES; stage++) {
        size_t ahead = next + PREFETCH_STEP * (PREFETCH_STAGES + 1 - stage);
        prefetchEntries(queue[std::min(last, ahead)], stage);
    }
}

} // namespace

void CScriptVar::becomeCandidate()
{
    CycleCollector::forThisThread().addCandidate(this);
}

CycleCollector& CycleCollector::forThisThread()
{
    thread_local CycleCollector collector;
    return collector;
}

CycleCollector::CycleCollector() : dueAt(MINIMUM_DUE)
{
    sink.refCount = 1;  // never reaches zero: it is nobody's to delete
    candidates.reserve(MINIMUM_DUE * 2);
}

// Whatever is still a candidate when the thread ends belongs to values that
// outlive it; they are left as they are.
CycleCollector::~CycleCollector()
{
    for (CScriptVar* value : candidates) {
        if (value)
            value->candidateSlot = -1;
    }
}

void CycleCollector::addCandidate(CScriptVar* value)
{
    // Values that were candidates and died leave empty slots behind: a
    // stream of them would grow the list without ever making it due.
    if (vacated >= COMPACT_AT && vacated * 2 >= candidates.size())
        compact();
    // Called on the way down of a count, from destructors too, so it must
    // not throw: the list grows while half of it is still free, and when it
    // cannot, the value stays out of it until its next release.
    if (candidates.size() * 2 >= candidates.capacity()) {
        try {
            candidates.reserve(std::max<size_t>(64, candidates.capacity() * 2));
        } catch (const std::bad_alloc&) {
        }
    }
    if (candidates.size() == candidates.capacity())
        return;
    value->candidateSlot = static_cast<int>(candidates.size());
    candidates.push_back(value);
}

void CycleCollector::compact()
{
    size_t kept = 0;
    for (CScriptVar* value : candidates) {
        if (!value)
            continue;
        value->candidateSlot = static_cast<int>(kept);
        candidates[kept++] = value;
    }
    candidates.resize(kept);
    vacated = 0;
}

void CycleCollector::forgetCandidate(CScriptVar* value)
{
    candidates[value->candidateSlot] = nullptr;
    value->candidateSlot = -1;
    vacated++;
}

size_t CycleCollector::collect()
{
    return scriptRunning() ? 0 : collectNow();
}

size_t CycleCollector::collectNow()
{
    if (candidateCount() == 0)
        return 0;
    // Each value enters each list at most once, each entry once.
    size_t values = liveScriptValues() + 1;
    try {
        trial.reserve(values);
        counts.reserve(values);
        marks.reserve(values);
        edgeStart.reserve(values + 1);
        edges.reserve(liveScriptEntries() + 1);
        pending.reserve(values);
        stack.reserve(values);
        whites.reserve(values);
    } catch (const std::bad_alloc&) {
        return 0;  // nothing is touched yet; the next safe point tries again
    }
    leafEntriesKnown = liveGrownLeaves() == 0;
    std::vector<CScriptVar*> roots;
    takeCandidates(roots);
    markGray(roots);
    // A collection costs what it traverses: the more that is, the more
    // candidates gather before the next.
    dueAt = std::max(MINIMUM_DUE, trial.size() / 2);
    marks.assign(trial.size(), GRAY);
    for (CScriptVar* root : roots) {
        if (root->cycleMark == GRAY)
            scan(static_cast<Slot>(root->candidateSlot));
    }
    detachGarbage();
    leaveTrial();
    size_t freed = freeGarbage();
    trial.clear();
    counts.clear();
    edgeStart.clear();
    edges.clear();
    roots.clear();
    if (candidates.empty())
        candidates.swap(roots);  // keeps the capacity for the next round
    return freed;
}

// The candidates become the roots of this collection; none are added while
// it runs, since only values without children are released during it.
void CycleCollector::takeCandidates(std::vector<CScriptVar*>& roots)
{
    roots.swap(candidates);
    roots.erase(std::remove(roots.begin(), roots.end(), nullptr), roots.end());
    vacated = 0;
    for (CScriptVar* root : roots)
        root->candidateSlot = -1;
}

// The entries whose references a trial takes off their targets' counts.
bool CycleCollector::reachesPart(const CScriptVarRef* entry) const
{
    return (entry->mayTakePart || !leafEntriesKnown) && takesPart(entry->target);
}

// Puts every value reachable from the roots into the trial (its slot kept
// in candidateSlot, free while a collection runs; cycleMark GRAY says it
// has one), and takes every reference among them off their counts in the
// trial, once per entry. The values' own counts stay as they are. Each
// value's targets go into edges by slot: the scan that follows walks
// those lists alone, and reads no value again.
void CycleCollector::markGray(const std::vector<CScriptVar*>& roots)
{
    for (CScriptVar* root : roots) {
        if (takesPart(root) && root->cycleMark != GRAY)
            joinTrial(root);
    }
    for (size_t next = 0; next < trial.size(); next++) {
        prefetchAhead(trial, next);
        edgeStart.push_back(static_cast<Slot>(edges.size()));
        // A stretch of the child list is read through first, asking for
        // every target on the way, so that a long list waits for one entry
        // at a time only. Past its last entry that may take part, the rest
        // of a list is leaves.
        const CScriptVar* value = trial[next];
        unsigned left = leafEntriesKnown && value->partakingEntries != CScriptVar::UNCOUNTED_ENTRIES
                            ? value->partakingEntries
                            : UINT_MAX;
        const CScriptVarRef* r = left > 0 ? value->firstRef : nullptr;
        while (r) {
            CScriptVar* stretch[STRETCH];
            int reached = 0;
            for (; r && reached < STRETCH; r = r->nextRef) {
                if (!r->mayTakePart && leafEntriesKnown)
                    continue;
                __builtin_prefetch(r->target);
                stretch[reached++] = r->target;
                if (--left == 0) {
                    r = nullptr;
                    break;
                }
            }
            for (int i = 0; i < reached; i++)
                takeEdge(stretch[i]);
        }
    }
    edgeStart.push_back(static_cast<Slot>(edges.size()));
}

void CycleCollector::takeEdge(CScriptVar* child)
{
    if (!takesPart(child))
        return;
    if (child->cycleMark != GRAY)
        joinTrial(child);
    Slot slot = static_cast<Slot>(child->candidateSlot);
    counts[slot]--;
    edges.push_back(slot);
}

void CycleCollector::joinTrial(CScriptVar* value)
{
    value->cycleMark = GRAY;
    value->candidateSlot = static_cast<int>(trial.size());
    prefetchFirstEntries(value);
    trial.push_back(value);
    counts.push_back(value->refCount);
}

// A gray value with a count left is held from outside: it and all it
// reaches are live. One without is white, garbage unless a live value
// reaches it later in the scan.
void CycleCollector::scan(Slot root)
{
    if (marks[root] != GRAY)
        return;
    marks[root] = PENDING;
    pending.push_back(root);
    while (!pending.empty()) {
        Slot value = pending.back();
        pending.pop_back();
        if (marks[value] != PENDING)
            continue;  // made live meanwhile
        if (counts[value] > 0) {
            scanBlack(value);
            continue;
        }
        marks[value] = WHITE;
        whites.push_back(value);
        for (Slot e = edgeStart[value]; e < edgeStart[value + 1]; e++) {
            Slot child = edges[e];
            if (marks[child] == GRAY) {
                marks[child] = PENDING;
                pending.push_back(child);
            }
        }
    }
}

// Gives the references of a live value and of all it reaches back to their
// targets' counts in the trial.
void CycleCollector::scanBlack(Slot value)
{
    marks[value] = BLACK;
    stack.clear();
    stack.push_back(value);
    while (!stack.empty()) {
        Slot live = stack.back();
        stack.pop_back();
        for (Slot e = edgeStart[live]; e < edgeStart[live + 1]; e++) {
            Slot child = edges[e];
            counts[child]++;
            if (marks[child] != BLACK) {
                marks[child] = BLACK;
                stack.push_back(child);
            }
        }
    }
}

// Everything that holds a garbage value is garbage itself. The entries
// from garbage to garbage are pointed at the sink, their references taken
// off their targets by hand, so that deleting the garbage releases only
// what lives on (and the leaves), and no garbage value twice.
void CycleCollector::detachGarbage()
{
    for (Slot slot : whites) {
        if (marks[slot] != WHITE)
            continue;
        for (CScriptVarRef* r = trial[slot]->firstRef; r; r = r->nextRef) {
            if (!reachesPart(r) || marks[r->target->candidateSlot] != WHITE)
                continue;
            r->target->refCount--;
            sink.incRef();
            r->target = &sink;
        }
    }
}

// Every value of the trial is no candidate and unmarked again.
void CycleCollector::leaveTrial()
{
    size_t n = trial.size();
    for (size_t i = 0; i < n; i++) {
        if (i + PREFETCH_STEP < n)
            __builtin_prefetch(trial[i + PREFETCH_STEP], 1);
        trial[i]->candidateSlot = -1;
        trial[i]->cycleMark = BLACK;
    }
}

// The whites still white are garbage, held by nothing but each other: none
// has a count left once detached.
size_t CycleCollector::freeGarbage()
{
    size_t freed = 0;
    for (Slot slot : whites) {
        if (marks[slot] != WHITE)
            continue;
        delete trial[slot];
        freed++;
    }
    whites.clear();
    return freed;
}

} // namespace veltscript
