#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "script/CycleCollector.h"
#include "script/ParseGuards.h"
#include "script/ScriptMemory.h"
#include "script/Tokenizer.h"
#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// Walks deeper than this treat the value as a leaf, like a revisit: the
// recursion must stay far inside the native stack.
constexpr int MAX_WALK_DEPTH = 2000;

int clampToInt(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Two's-complement wrap-around without signed overflow.
int wrapToInt(long long v)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Child lists longer than this get an index by name.
constexpr int INDEXED_LIST_LENGTH = 8;

// Whether a name starts as an array index does (arrayIndexOf), the empty
// one included: one byte read, so that every append can ask.
inline bool startsAsIndex(std::string_view name)
{
    return name.empty() || (name[0] >= '0' && name[0] <= '9');
}

} // namespace

int longArrayIndexOf(const std::string& name)
{
    long long v = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
        if (v > INT_MAX)
            v = INT_MAX;  // absurd indexes saturate instead of overflowing
    }
    return static_cast<int>(v);
}

namespace {


bool isIdentifierName(const std::string& name)
{
    if (name.empty())
        return true;
    for (size_t i = 0; i < name.size(); i++) {
        signed char c = static_cast<signed char>(name[i]);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

bool isComparison(int op)
{
    return op == '<' || op == '>' || op == TOK_LE || op == TOK_GE || op == TOK_EQ || op == TOK_NE;
}

// Where an operator's result goes: a new value, or the value of a temporary
// that is about to be released, made fresh; nobody can tell them apart.
// The integer path of an operator, the commonest, runs without a call.
#define HOT_PATH __attribute__((always_inline)) inline

class ResultSlot {
public:
    explicit ResultSlot(CScriptVar* reuse) : reuse(reuse) {}

    HOT_PATH CScriptVar* integer(int v)
    {
        CScriptVar* r = fresh();
        r->setInt(v);
        return r;
    }
    CScriptVar* real(double v)
    {
        CScriptVar* r = fresh();
        r->setReal(v);
        return r;
    }
    HOT_PATH CScriptVar* truth(bool b) { return integer(b ? 1 : 0); }
    CScriptVar* undefined() { return fresh(); }
    CScriptVar* text(std::string&& s)
    {
        CScriptVar* r = fresh();
        r->kindFlags = VK_STRING;
        r->textValue = std::move(s);
        scriptmemory::countText(*r);
        return r;
    }

private:
    CScriptVar* reuse;

    HOT_PATH CScriptVar* fresh()
    {
        if (!reuse)
            return new CScriptVar();
        reuse->textValue.clear();
        reuse->intValue = 0;
        reuse->realValue = 0.0;
        reuse->kindFlags = 0;
        reuse->nativeFn = nullptr;
        reuse->nativeData = nullptr;
        reuse->bodyTree.reset();
        reuse->childIndex.reset();
        reuse->hasOtherNames = false;
        reuse->nameMask = 0;
        reuse->largestIndex = CScriptVar::UNCOUNTED;
        return reuse;
    }
};

[[noreturn]] void unsupported(const char* datatype)
{
    throw new CScriptException(std::string("This operation not supported on the ") + datatype + " datatype");
}

// The six comparisons, which every datatype but arrays and objects has;
// null for another op.
template <typename T>
HOT_PATH CScriptVar* applyComparison(const T& x, const T& y, int op, ResultSlot& slot)
{
    switch (op) {
    case '<': return slot.truth(x < y);
    case '>': return slot.truth(x > y);
    case TOK_LE: return slot.truth(x <= y);
    case TOK_GE: return slot.truth(x >= y);
    case TOK_EQ: return slot.truth(x == y);
    case TOK_NE: return slot.truth(x != y);
    default: return nullptr;
    }
}

CScriptVar* applyDouble(double x, double y, int op, ResultSlot& slot)
{
    if (CScriptVar* compared = applyComparison(x, y, op, slot))
        return compared;
    switch (op) {
    case '+': return slot.real(x + y);
    case '-': return slot.real(x - y);
    case '*': return slot.real(x * y);
    case '/': return slot.real(x / y);
    default: unsupported("Double");
    }
}

HOT_PATH CScriptVar* applyInt(long long x, long long y, int op, ResultSlot& slot)
{
    if (CScriptVar* compared = applyComparison(x, y, op, slot))
        return compared;
    switch (op) {
    case '+': return slot.integer(wrapToInt(x + y));
    case '-': return slot.integer(wrapToInt(x - y));
    case '*': return slot.integer(wrapToInt(x * y));
    // Computed in 64 bits, so INT_MIN / -1 wraps to INT_MIN and INT_MIN % -1 is 0.
    case '/':
        if (y == 0)
            throw new CScriptException("Division by zero");
        return slot.integer(wrapToInt(x / y));
    case '%':
        if (y == 0)
            throw new CScriptException("Division by zero");
        return slot.integer(wrapToInt(x % y));
    case '&': return slot.integer(wrapToInt(x & y));
    case '|': return slot.integer(wrapToInt(x | y));
    case '^': return slot.integer(wrapToInt(x ^ y));
    // On the 32 bits of the value, the count taken modulo 32, as ES5 does;
    // '>>>' gives an integer too, so a result past 2^31 wraps.
    case TOK_SHL: return slot.integer(static_cast<int32_t>(static_cast<uint32_t>(x) << (y & 31)));
    case TOK_SHR: return slot.integer(static_cast<int32_t>(x) >> (y & 31));
    case TOK_USHR: return slot.integer(static_cast<int32_t>(static_cast<uint32_t>(x) >> (y & 31)));
    default: unsupported("Int");
    }
}

CScriptVar* applyString(const std::string& x, const std::string& y, int op, ResultSlot& slot)
{
    if (op == '+') {
        if (x.size() + y.size() > MAX_STRING_LENGTH)
            throw new CScriptException("String too long");
        std::string joined;  // x or y may be the slot's own text
        joined.reserve(x.size() + y.size());
        joined.append(x).append(y);
        return slot.text(std::move(joined));
    }
    if (!isComparison(op))
        unsupported("string");
    int order = x.compare(y);  // bytes compared as unsigned values
    return applyComparison(order, 0, op, slot);
}

CScriptVar* applyIdentity(CScriptVar* a, CScriptVar* b, int op, const char* datatype, ResultSlot& slot)
{
    if (op == TOK_EQ)
        return slot.truth(a == b);
    if (op == TOK_NE)
        return slot.truth(a != b);
    unsupported(datatype);
}

// Marks a value as being on the current walk path for the walk's duration.
class WalkMark {
public:
    explicit WalkMark(CScriptVar* value) : value(value) { value->onWalkPath = true; }
    ~WalkMark() { value->onWalkPath = false; }
    WalkMark(const WalkMark&) = delete;
    WalkMark& operator=(const WalkMark&) = delete;

private:
    CScriptVar* value;
};

// Values and entries come and go by the million in a script's calls and
// expressions. Each thread keeps a few thousand freed blocks of each size
// (an array of a thousand elements that map makes and the next round frees
// fits) and hands them out again, which costs a fraction of the general
// allocator's work. Sanitizer builds leave the cache out, so that a block used after its
// release is still caught.
template <size_t Size>
class BlockCache {
public:
    constexpr BlockCache() = default;
    ~BlockCache()
    {
        while (head) {
            Block* b = head;
            head = b->next;
            ::operator delete(b);
        }
    }
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    void* take()
    {
        if (!head)
            return ::operator new(Size);
        Block* b = head;
        head = b->next;
        count--;
        return b;
    }
    void give(void* block)
    {
        if (count >= LIMIT) {
            ::operator delete(block);
            return;
        }
        Block* b = static_cast<Block*>(block);
        b->next = head;
        head = b;
        count++;
    }

private:
    struct Block {
        Block* next;
    };
    static constexpr int LIMIT = 4096;
    Block* head = nullptr;
    int count = 0;
};

#if VELT_ADDRESS_SANITIZER
constexpr bool cacheBlocks = false;
#else
constexpr bool cacheBlocks = true;
#endif

thread_local BlockCache<sizeof(CScriptVar)> valueBlocks;
thread_local BlockCache<sizeof(CScriptVarRef)> entryBlocks;
thread_local size_t liveValues = 0;
thread_local size_t liveEntries = 0;
thread_local size_t grownLeaves = 0;

} // namespace


// ---- construction and counting ----

size_t liveScriptValues()
{
    return liveValues;
}

size_t liveScriptEntries()
{
    return liveEntries;
}

size_t liveGrownLeaves()
{
    return grownLeaves;
}

void* CScriptVar::operator new(size_t size)
{
    void* block = cacheBlocks && size == sizeof(CScriptVar) ? valueBlocks.take() : ::operator new(size);
    liveValues++;
    scriptmemory::countBlock(size);
    return block;
}

void CScriptVar::operator delete(void* block, size_t size)
{
    liveValues--;
    scriptmemory::uncountBlock(size);
    if (cacheBlocks && size == sizeof(CScriptVar))
        valueBlocks.give(block);
    else
        ::operator delete(block);
}

// An entry is counted with what a long list's index spends on it.
constexpr size_t CountedIndexBytes = 48;

void* CScriptVarRef::operator new(size_t size)
{
    void* block = cacheBlocks && size == sizeof(CScriptVarRef) ? entryBlocks.take() : ::operator new(size);
    liveEntries++;
    scriptmemory::countBlock(size + CountedIndexBytes);
    return block;
}

void CScriptVarRef::operator delete(void* block, size_t size)
{
    liveEntries--;
    scriptmemory::uncountBlock(size + CountedIndexBytes);
    if (cacheBlocks && size == sizeof(CScriptVarRef))
        entryBlocks.give(block);
    else
        ::operator delete(block);
}

CScriptVar::CScriptVar() { scriptmemory::noteBuilt(*this); }

CScriptVar::CScriptVar(const std::string& text) : kindFlags(VK_STRING), textValue(text)
{
    scriptmemory::noteBuilt(*this);
    scriptmemory::countText(*this);
}

CScriptVar::CScriptVar(const std::string& text, int flags) : kindFlags(flags)
{
    scriptmemory::noteBuilt(*this);
    if (flags & VK_INTEGER)
        intValue = integerLiteralValue(text);
    else if (flags & VK_DOUBLE)
        realValue = std::strtod(text.c_str(), nullptr);
    else
        textValue = text;
    scriptmemory::countText(*this);
}

CScriptVar::CScriptVar(double number)
{
    scriptmemory::noteBuilt(*this);
    setReal(number);
}

CScriptVar::CScriptVar(int number)
{
    scriptmemory::noteBuilt(*this);
    setInt(number);
}

CScriptVar::~CScriptVar()
{
    if (candidateSlot >= 0)
        CycleCollector::forThisThread().forgetCandidate(this);
    if (firstRef)
        dropAllChildren();
    scriptmemory::uncountText(*this);
}

// The count reaching 0 (or, by a counting fault, below).
void CScriptVar::releaseLastReference()
{
    if (refCount <= 0)
        std::fputs("OMFG, we have unreffed too far!\n", stdout);
    refCount--;
    if (refCount == 0)
        delete this;
}

// ---- children ----

namespace {

// Most lookups, in a scope's short list or a library object's long one
// (a.length asks arrays' and objects' members), are for a name it lacks:
// the mask tells most of them without a walk or a hash. One body for the
// names of entries and for texts in a buffer.
template <class Name>
inline CScriptVarRef* childNamed(CScriptVar& value, const Name& name, uint64_t bit)
{
    if (!(value.nameMask & bit))
        return nullptr;
    if (!value.childIndex && value.childCount > INDEXED_LIST_LENGTH) {
        if (!value.hasOtherNames && !startsAsIndex(name))
            return nullptr;
        value.indexList();
    }
    if (CScriptVar::ChildIndex* index = value.childIndex.get()) {
        CScriptVarRef* recent = index->recent;
        if (recent && sameName(recent->entryName, name))
            return recent;
        auto found = index->find(name);
        if (found == index->end())
            return nullptr;
        index->recent = found->second;
        return found->second;
    }
    for (CScriptVarRef* r = value.firstRef; r; r = r->nextRef) {
        if (sameName(r->entryName, name))
            return r;
    }
    return nullptr;
}

} // namespace

CScriptVarRef* CScriptVar::lookupChild(const std::string& name, uint64_t bit)
{
    return childNamed(*this, name, bit);
}

CScriptVarRef* CScriptVar::findChild(std::string_view name, uint64_t bit)
{
    return childNamed(*this, name, bit);
}

CScriptVarRef* CScriptVar::lookupOrAddChild(const std::string& name)
{
    CScriptVarRef* r = lookupChild(name);
    return r ? r : appendChild(name, nullptr);
}

CScriptVarRef* CScriptVar::appendChild(const std::string& name, CScriptVar* child)
{
    if (!child)
        child = new CScriptVar();
    return adoptChild(new CScriptVarRef(child, name));
}

// The index keys are the entries' own names, which never change while the
// entries are in the list.
inline void CScriptVar::indexChild(CScriptVarRef* entry)
{
    childCount++;
    nameMask |= nameBit(entry->entryName);
    if (largestIndex != UNCOUNTED)
        largestIndex = std::max(largestIndex, arrayIndexOf(entry->entryName));
    if (!hasOtherNames && !startsAsIndex(entry->entryName))
        hasOtherNames = true;
    if (childIndex)
        childIndex->emplace(entry->entryName, entry);  // an earlier entry of the name stays first
}

void CScriptVar::indexList()
{
    childIndex.reset(new ChildIndex());
    childIndex->reserve(childCount * 2);
    for (CScriptVarRef* r = firstRef; r; r = r->nextRef)
        childIndex->emplace(r->entryName, r);
}

CScriptVarRef* CScriptVar::adoptChild(CScriptVarRef* r)
{
    if (isUndefined())
        kindFlags = VK_OBJECT;
    r->inTree = true;
    r->owner = this;
    r->noteTargetKind();
    if (r->mayTakePart)
        countPartaking(true);
    r->nextRef = nullptr;
    r->prevRef = lastRef;
    if (lastRef) {
        lastRef->nextRef = r;
    } else {
        firstRef = r;
        if (boundAsLeaf)
            grownLeaves++;
    }
    lastRef = r;
    indexChild(r);
    return r;
}

void CScriptVar::unindexChild(CScriptVarRef* entry)
{
    childCount--;
    largestIndex = UNCOUNTED;
    if (!childIndex)
        return;
    childIndex->recent = nullptr;
    auto found = childIndex->find(entry->entryName);
    if (found == childIndex->end() || found->second != entry)
        return;
    childIndex->erase(found);
    for (CScriptVarRef* r = entry->nextRef; r; r = r->nextRef) {
        if (r->entryName == entry->entryName) {
            childIndex->emplace(r->entryName, r);
            break;
        }
    }
}

void CScriptVar::forgetChildren()
{
    if (firstRef && boundAsLeaf)
        grownLeaves--;
    firstRef = nullptr;
    lastRef = nullptr;
    partakingEntries = 0;
    childIndex.reset();
    childCount = 0;
    hasOtherNames = false;
    nameMask = 0;
    largestIndex = -1;
}

CScriptVarRef* CScriptVar::setChild(const std::string& name, CScriptVar* child)
{
    if (!child)
        child = new CScriptVar();
    CScriptVarRef* r = lookupChild(name);
    if (!r)
        return appendChild(name, child);
    r->rebind(child);
    return r;
}

void CScriptVar::dropChild(CScriptVarRef* entry)
{
    delete releaseChild(entry);
}

CScriptVarRef* CScriptVar::releaseChild(CScriptVarRef* entry)
{
    if (!entry)
        return nullptr;
    unindexChild(entry);
    if (entry->prevRef)
        entry->prevRef->nextRef = entry->nextRef;
    else
        firstRef = entry->nextRef;
    if (entry->nextRef)
        entry->nextRef->prevRef = entry->prevRef;
    else
        lastRef = entry->prevRef;
    if (!firstRef && boundAsLeaf)
        grownLeaves--;
    if (entry->mayTakePart)
        countPartaking(false);
    entry->prevRef = nullptr;
    entry->nextRef = nullptr;
    entry->inTree = false;
    return entry;
}

void CScriptVar::dropAllChildren()
{
    CScriptVarRef* r = firstRef;
    forgetChildren();
    while (r) {
        CScriptVarRef* next = r->nextRef;
        CScriptVar* child = r->target;
        // A child that dies with this entry hands its own entries over to
        // this loop first, so destroying a deep tree never recurses.
        if (child->refCount == 1 && child->firstRef) {
            child->lastRef->nextRef = next;
            if (next)
                next->prevRef = child->lastRef;
            next = child->firstRef;
            child->forgetChildren();
        }
        delete r;
        r = next;
    }
}

// ---- arrays ----

CScriptVar* CScriptVar::elementAt(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "%d", index);
    CScriptVarRef* r = lookupChild(name);
    return r ? r->target : new CScriptVar("", VK_NULL);
}

int CScriptVar::elementCount()
{
    if (!isArray())
        return 0;
    if (largestIndex == UNCOUNTED) {
        int largest = -1;
        for (CScriptVarRef* r = firstRef; r; r = r->nextRef)
            largest = std::max(largest, arrayIndexOf(r->entryName));
        largestIndex = largest;
    }
    return clampToInt(static_cast<long long>(largestIndex) + 1);
}

// ---- scalars ----

CScriptVar* CScriptVar::getParameter(const std::string& name)
{
    return lookupOrAddChild(name)->target;
}

CScriptVar* CScriptVar::getReturnVar()
{
    return getParameter("return");
}

int CScriptVar::getInt()
{
    if (isInt())
        return intValue;
    if (isDouble() && !isNull()) {
        double d = realValue;
        // Out-of-range doubles saturate: the cast would be undefined.
        if (d != d)
            return 0;
        if (d >= 2147483647.0)
            return INT_MAX;
        if (d <= -2147483648.0)
            return INT_MIN;
        return static_cast<int>(d);
    }
    return 0;
}

const std::string& CScriptVar::getString()
{
    static const std::string nullText = "null";
    static const std::string undefinedText = "undefined";
    if (isInt()) {
        DecimalBuffer buffer;
        std::string_view text = decimalText(intValue, buffer);
        textValue.assign(text.data(), text.size());
        return textValue;
    }
    if (isDouble()) {
        // Sized by a first measuring pass: large doubles print hundreds of digits.
        int length = std::snprintf(nullptr, 0, "%lf", realValue);
        std::string text(length > 0 ? length : 0, '\0');
        std::snprintf(&text[0], text.size() + 1, "%lf", realValue);
        textValue = text;
        return textValue;
    }
    if (isNull())
        return nullText;
    if (isUndefined())
        return undefinedText;
    return textValue;
}

void CScriptVar::setInt(int v)
{
    kindFlags = (kindFlags & VK_NATIVE) | VK_INTEGER;
    intValue = v;
    realValue = 0;
    textValue.clear();
}

void CScriptVar::setFunctionBody(const std::string& body)
{
    textValue = body;
    scriptmemory::countText(*this);
    bodyTree.reset();
}

void CScriptVar::setString(const std::string& s)
{
    kindFlags = (kindFlags & VK_NATIVE) | VK_STRING;
    textValue = s;
    scriptmemory::countText(*this);
    intValue = 0;
    realValue = 0;
}

void CScriptVar::setString(std::string&& s)
{
    kindFlags = (kindFlags & VK_NATIVE) | VK_STRING;
    textValue = std::move(s);
    scriptmemory::countText(*this);
    intValue = 0;
    realValue = 0;
}

double CScriptVar::getReal()
{
    if (isDouble())
        return realValue;
    if (isInt())
        return intValue;
    return 0.0;
}

void CScriptVar::setReal(double d)
{
    kindFlags = (kindFlags & VK_NATIVE) | VK_DOUBLE;
    realValue = d;
    intValue = 0;
    textValue.clear();
}

// ---- operators ----

CScriptVar* CScriptVar::applyOperator(CScriptVar* other, int op)
{
    return applyOperatorInto(other, op, nullptr);
}

// reuse, when given, is a value that only a temporary about to be released
// holds (without children, not native): it becomes the result instead of a
// new value. The operands are read in full before it is written.
CScriptVar* CScriptVar::applyOperatorInto(CScriptVar* other, int op, CScriptVar* reuse)
{
    CScriptVar* a = this;
    CScriptVar* b = other;
    ResultSlot slot(reuse);
    bool strict = op == TOK_STRICT_EQ || op == TOK_STRICT_NE;
    // Two integers, the commonest case, take the numeric way below at once.
    if (!strict && (a->kindFlags & VK_KIND_MASK) == VK_INTEGER && (b->kindFlags & VK_KIND_MASK) == VK_INTEGER)
        return applyInt(a->intValue, b->intValue, op, slot);
    if (strict) {
        bool equal = false;
        if ((a->kindFlags & VK_KIND_MASK) == (b->kindFlags & VK_KIND_MASK)) {
            CScriptVar* loose = a->applyOperator(b, TOK_EQ);
            equal = loose->getInt() == 1;
            delete loose;
        }
        return slot.truth(op == TOK_STRICT_EQ ? equal : !equal);
    }
    if (a->isUndefined() && b->isUndefined()) {
        if (op == TOK_EQ)
            return slot.truth(true);
        if (op == TOK_NE)
            return slot.truth(false);
        return slot.undefined();
    }
    if (a->isNumericLike() && b->isNumericLike()) {
        if (a->isDouble() || b->isDouble())
            return applyDouble(a->getReal(), b->getReal(), op, slot);
        return applyInt(a->getInt(), b->getInt(), op, slot);
    }
    if (a->isArray())
        return applyIdentity(a, b, op, "Array", slot);
    if (a->isObject())
        return applyIdentity(a, b, op, "Object", slot);
    // b's getString cannot change a's text here: were a and b the same
    // value, both would be numeric-like or it is no number.
    const std::string& x = a->getString();
    return applyString(x, b->getString(), op, slot);
}

// Only the entry being assigned holds this string and it has no children, so
// nobody can tell the longer text from the new value that '+' would make;
// a text built with += grows in linear time.
bool CScriptVar::appendInPlace(CScriptVar* other)
{
    if (refCount != 1 || kindFlags != VK_STRING || firstRef || !other)
        return false;
    const std::string& y = other->getString();  // other may be this very value
    if (textValue.size() + y.size() > MAX_STRING_LENGTH)
        throw new CScriptException("String too long");
    textValue.append(y);
    scriptmemory::countText(*this);
    return true;
}

// ---- copies ----

void CScriptVar::assignScalar(CScriptVar* src)
{
    textValue = src->textValue;
    scriptmemory::countText(*this);
    bodyTree = src->bodyTree;
    intValue = src->intValue;
    realValue = src->realValue;
    kindFlags = (kindFlags & VK_NATIVE) | (src->kindFlags & VK_KIND_MASK);
}

// Copies of src's children, held by temporaries while the caller rebuilds
// its own list: src may hang below the value being rebuilt.
void CScriptVar::copyChildrenFrom(CScriptVar* src, std::vector<CScriptVarRef*>& copies, int depth)
{
    WalkMark mark(src);
    for (CScriptVarRef* r = src->firstRef; r; r = r->nextRef) {
        CScriptVar* child = r->target;
        // A value already on the path (one that contains itself), or one too
        // deep, is shared rather than copied again.
        bool share = r->entryName == "prototype" || child->onWalkPath || depth >= MAX_WALK_DEPTH;
        share = share || r->keptScope;  // a closure's copy keeps the same scopes
        copies.push_back(new CScriptVarRef(share ? child : child->cloneAt(depth + 1), r->entryName));
        copies.back()->optionalParameter = r->optionalParameter;
        copies.back()->keptScope = r->keptScope;
        copies.back()->listed = r->listed;
    }
}

void CScriptVar::assignFrom(CScriptVar* src)
{
    if (!src) {
        kindFlags &= VK_NATIVE;
        textValue.clear();
        intValue = 0;
        realValue = 0;
        dropAllChildren();
        return;
    }
    std::vector<CScriptVarRef*> copies;
    copyChildrenFrom(src, copies, 0);
    assignScalar(src);
    dropAllChildren();  // src may be gone after this
    for (CScriptVarRef* copy : copies) {
        CScriptVarRef* entry = appendChild(copy->entryName, copy->target);
        entry->optionalParameter = copy->optionalParameter;
        entry->keptScope = copy->keptScope;
        entry->listed = copy->listed;
        delete copy;
    }
}

CScriptVar* CScriptVar::cloneAt(int depth)
{
    CScriptVar* copy = new CScriptVar();
    copy->assignScalar(this);
    std::vector<CScriptVarRef*> copies;
    copyChildrenFrom(this, copies, depth);
    for (CScriptVarRef* child : copies) {
        CScriptVarRef* entry = copy->appendChild(child->entryName, child->target);
        entry->optionalParameter = child->optionalParameter;
        entry->keptScope = child->keptScope;
        entry->listed = child->listed;
        delete child;
    }
    return copy;
}

CScriptVar* CScriptVar::cloneDeep()
{
    return cloneAt(0);
}

// ---- text forms ----

std::string CScriptVar::kindNames() const
{
    std::string names;
    if (kindFlags & VK_FUNCTION)
        names += "FUNCTION ";
    if (kindFlags & VK_OBJECT)
        names += "OBJECT ";
    if (kindFlags & VK_ARRAY)
        names += "ARRAY ";
    if (kindFlags & VK_NATIVE)
        names += "NATIVE ";
    if (kindFlags & VK_DOUBLE)
        names += "DOUBLE ";
    if (kindFlags & VK_INTEGER)
        names += "INTEGER ";
    if (kindFlags & VK_STRING)
        names += "STRING ";
    return names;
}

void CScriptVar::printTree(const std::string& indent, const std::string& name, std::string& out)
{
    printTreeAt(indent, name, 0, out);
}

// A value met again on its own path is printed as a line without children.
void CScriptVar::printTreeAt(const std::string& indent, const std::string& name, int depth, std::string& out)
{
    scriptmemory::checkRoomFor(out.size());
    // Each text up to a zero byte, as a C format would print it.
    out += indent.c_str();
    out += '\'';
    out += name.c_str();
    out += "' = '";
    out += getString().c_str();
    out += "' ";
    out += kindNames();
    out += '\n';
    if (onWalkPath || depth >= MAX_WALK_DEPTH)
        return;
    WalkMark mark(this);
    std::string inner = indent + " ";
    for (CScriptVarRef* r = firstRef; r; r = r->nextRef) {
        if (r->listed && !r->optionalParameter && !r->keptScope)
            r->target->printTreeAt(inner, r->entryName, depth + 1, out);
    }
}

std::string CScriptVar::toSourceText()
{
    if (isInt() || isDouble() || isNull())
        return getString();
    if (isFunction()) {
        std::string text = "function (";
        bool first = true;
        for (CScriptVarRef* r = firstRef; r; r = r->nextRef) {
            if (r->optionalParameter || r->keptScope)
                continue;
            if (!first)
                text += ",";
            text += r->entryName;
            first = false;
        }
        return text + ") " + textValue;
    }
    if (isString())
        return getJSString(textValue);
    return "undefined";
}

void CScriptVar::writeJson(std::ostream& out, const std::string& prefix)
{
    std::string text;
    appendJson(text, prefix);
    out << text;
}

void CScriptVar::appendJson(std::string& out, const std::string& prefix)
{
    std::string indent = prefix;
    appendJsonAt(out, indent, 0);
}

namespace {

// getJSString's form, appended in place.
void appendQuoted(std::string& out, const std::string& s)
{
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        if (c != '\\' && c != '\n' && c != '"')
            continue;
        out.append(s, plain, i - plain);
        out += '\\';
        out += c == '\n' ? 'n' : c;
        plain = i + 1;
    }
    out.append(s, plain, std::string::npos);
    out += '"';
}

CScriptVarRef* nextShown(CScriptVarRef* r)
{
    while (r && !r->listed)
        r = r->nextRef;
    return r;
}

} // namespace

// A value met again on its own path is written as undefined. indent is the
// prefix of this level; it grows by two spaces for the children and is put
// back. The limit is checked once per value: a string's size is at hand.
void CScriptVar::appendJsonAt(std::string& out, std::string& indent, int depth)
{
    scriptmemory::checkRoomFor(out.size());
    if (isInt()) {
        out += getString();
        return;
    }
    if (isString()) {
        appendQuoted(out, textValue);
        return;
    }
    if (!isObject() && !isArray()) {
        out += toSourceText();
        return;
    }
    if (onWalkPath || depth >= MAX_WALK_DEPTH) {
        out += "undefined";
        return;
    }
    WalkMark mark(this);
    const size_t outer = indent.size();
    if (isObject()) {
        out += "{ \n";
        indent += "  ";
        for (CScriptVarRef* r = nextShown(firstRef); r;) {
            out += indent;
            if (isIdentifierName(r->entryName))
                out += r->entryName;
            else
                appendQuoted(out, r->entryName);
            out += " : ";
            r->target->appendJsonAt(out, indent, depth + 1);
            r = nextShown(r->nextRef);
            if (r)
                out += ",\n";
        }
    } else {
        out += "[\n";
        indent += "  ";
        int n = elementCount();
        if (n > MAX_JSON_ELEMENTS)
            n = MAX_JSON_ELEMENTS;
        std::string name;
        for (int i = 0; i < n; i++) {
            name = std::to_string(i);
            CScriptVarRef* r = lookupChild(name);
            if (r)
                r->target->appendJsonAt(out, indent, depth + 1);
            else
                out += "null";
            if (i < n - 1)
                out += ",\n";
        }
    }
    indent.resize(outer);
    out += '\n';
    out += indent;
    out += isObject() ? '}' : ']';
}

// ---- entries ----

CScriptVarRef::CScriptVarRef(CScriptVar* target, const std::string& name) : entryName(name), target(target)
{
    target->incRef();
}

CScriptVarRef::CScriptVarRef(const CScriptVarRef& other) : entryName(other.entryName), target(other.target)
{
    target->incRef();
}

namespace {

// Every assignment rebinds an entry: one body, inlined in both ways in.
__attribute__((always_inline)) inline void bindEntry(CScriptVarRef* entry, CScriptVar* value)
{
    if (!value)
        value = new CScriptVar();
    value->incRef();
    CScriptVar* old = entry->target;
    entry->target = value;
    if (entry->inTree) {
        bool before = entry->mayTakePart;
        entry->noteTargetKind();
        // The engine's placeholder for "return" says it is in a tree, and is in no list.
        if (entry->mayTakePart != before && entry->owner)
            entry->owner->countPartaking(entry->mayTakePart);
    }
    old->decRef();
}

} // namespace

void CScriptVarRef::rebind(CScriptVar* value)
{
    bindEntry(this, value);
}

// Numbers, texts and null seldom gain children; undefined values become
// objects when they do. While a value bound as a leaf has children after
// all, the collector reads the target of every such entry again.
void CScriptVarRef::noteTargetKind()
{
    constexpr int LeafKinds = VK_INTEGER | VK_DOUBLE | VK_STRING | VK_NULL;
    mayTakePart = target->firstRef || !(target->kindFlags & LeafKinds);
    if (!mayTakePart)
        target->boundAsLeaf = true;
}

void CScriptVarRef::rebindTo(CScriptVarRef* other)
{
    bindEntry(this, other ? other->target : nullptr);
}

} // namespace veltscript
