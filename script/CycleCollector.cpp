#include "script/CycleCollector.h"

#include <algorithm>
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
// any order. Values wait in a queue, their first entry asked for as they
// join it; each step further down the queue asks for one more entry of its
// list and for the targets of those before, so that the front finds the
// short lists most values have in the cache.
constexpr size_t PREFETCH_STEP = 8;
constexpr int PREFETCH_STAGES = 4;

void prefetchFirstEntry(const CScriptVar* value)
{
    __builtin_prefetch(value->firstRef);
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
    for (CScriptVar* root : roots)
        scan(root);
    for (CScriptVar* value : trial)
        value->candidateSlot = -1;
    size_t freed = freeGarbage();
    trial.clear();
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

// Takes every reference among the values reachable from the roots off
// their counts, once per entry. The values reached go into the trial list
// (their place in it kept in candidateSlot, free while a collection runs),
// and the targets of each one's entries into edges: the scan that follows
// walks those lists instead of the values' child lists again.
void CycleCollector::markGray(const std::vector<CScriptVar*>& roots)
{
    for (CScriptVar* root : roots) {
        if (takesPart(root) && root->cycleMark != GRAY)
            joinTrial(root);
    }
    for (size_t next = 0; next < trial.size(); next++) {
        CScriptVar* value = trial[next];
        prefetchAhead(trial, next);
        size_t start = edges.size();
        edgeStart.push_back(start);
        // The child list is read through first, asking for every target on
        // the way, so that a long list waits for one entry at a time only.
        for (CScriptVarRef* r = value->firstRef; r; r = r->nextRef) {
            if (!r->mayTakePart && leafEntriesKnown)
                continue;
            __builtin_prefetch(r->target);
            edges.push_back(r->target);
        }
        size_t kept = start;
        for (size_t e = start; e < edges.size(); e++) {
            CScriptVar* child = edges[e];
            if (!takesPart(child))
                continue;
            child->refCount--;
            edges[kept++] = child;
            if (child->cycleMark != GRAY)
                joinTrial(child);
        }
        edges.resize(kept);
    }
    edgeStart.push_back(edges.size());
}

void CycleCollector::joinTrial(CScriptVar* value)
{
    value->cycleMark = GRAY;
    value->candidateSlot = static_cast<int>(trial.size());
    prefetchFirstEntry(value);
    trial.push_back(value);
}

// A gray value with a count left is held from outside: it and all it
// reaches are live. One without is white, garbage unless a live value
// reaches it later in the scan.
void CycleCollector::scan(CScriptVar* root)
{
    if (root->cycleMark != GRAY)
        return;
    root->cycleMark = PENDING;
    pending.push_back(root);
    while (!pending.empty()) {
        CScriptVar* value = pending.back();
        pending.pop_back();
        if (value->cycleMark != PENDING)
            continue;  // made live meanwhile
        if (value->refCount > 0) {
            scanBlack(value);
            continue;
        }
        value->cycleMark = WHITE;
        whites.push_back(value);
        size_t slot = static_cast<size_t>(value->candidateSlot);
        for (size_t e = edgeStart[slot]; e < edgeStart[slot + 1]; e++) {
            CScriptVar* child = edges[e];
            if (child->cycleMark == GRAY) {
                child->cycleMark = PENDING;
                pending.push_back(child);
            }
        }
    }
}

// Gives the references of a live value and of all it reaches back to their
// targets.
void CycleCollector::scanBlack(CScriptVar* value)
{
    value->cycleMark = BLACK;
    stack.clear();
    stack.push_back(value);
    while (!stack.empty()) {
        CScriptVar* live = stack.back();
        stack.pop_back();
        size_t slot = static_cast<size_t>(live->candidateSlot);
        for (size_t e = edgeStart[slot]; e < edgeStart[slot + 1]; e++) {
            CScriptVar* child = edges[e];
            child->refCount++;
            if (child->cycleMark != BLACK) {
                child->cycleMark = BLACK;
                stack.push_back(child);
            }
        }
    }
}

// The whites still white are garbage. Their entries to values in the trial
// are already off those counts: they are pointed at the sink first, then
// the values are deleted, which releases their other entries as usual.
size_t CycleCollector::freeGarbage()
{
    size_t freed = 0;
    for (CScriptVar* value : whites) {
        if (value->cycleMark != WHITE)
            continue;
        for (CScriptVarRef* r = value->firstRef; r; r = r->nextRef) {
            if (reachesPart(r)) {
                sink.incRef();
                r->target = &sink;
            }
        }
    }
    for (CScriptVar* value : whites) {
        if (value->cycleMark != WHITE)
            continue;
        delete value;
        freed++;
    }
    whites.clear();
    return freed;
}

} // namespace veltscript
