// The interpreter inside the library: the engine with its parser state, the
// value layout and the entries that link values. The public header's
// CScriptVar and CScriptEngine of the same names are faces of these: a
// public CScriptVar* always points at one of these values, seen through its
// empty base, and a public engine owns one of these engines. Private to the
// library and to its white-box tests.
#ifndef VELT_SCRIPT_SCRIPTINTERNALS_H
#define VELT_SCRIPT_SCRIPTINTERNALS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velt/VeltScript.h"

namespace veltscript {

// Kind flags of a value (CScriptVar::kindFlags), a bit set.
constexpr int VK_FUNCTION = 0x01;
constexpr int VK_OBJECT = 0x02;
constexpr int VK_ARRAY = 0x04;
constexpr int VK_DOUBLE = 0x08;
constexpr int VK_INTEGER = 0x10;
constexpr int VK_STRING = 0x20;
constexpr int VK_NULL = 0x40;
constexpr int VK_NATIVE = 0x80;
constexpr int VK_KIND_MASK = 0x7F;
constexpr int VK_NUMERIC_MASK = 0x58;

constexpr int MAX_LOOP_ROUNDS = 8192;
// Nested calls at most; an embedder may allow fewer, never more, since the
// native stack must hold them (ParseGuards.h).
constexpr int MAX_CALL_DEPTH = 250;
constexpr int MAX_JSON_ELEMENTS = 10000;
// A script that keeps doubling a string would exhaust memory long before
// its loop limit; a text longer than this is a script error instead.
constexpr size_t MAX_STRING_LENGTH = 64u << 20;
// What the values of a script may hold, unless the engine is told otherwise.
constexpr size_t DEFAULT_SCRIPT_MEMORY_LIMIT = size_t(256) << 20;

// The hidden member that makes a library object callable as a function
// (String(x)); no script can name it with a dot.
const std::string CALL_MEMBER = "[[call]]";

// Names are mostly a few bytes long: a plain loop beats a call of memcmp.
inline bool sameName(std::string_view a, std::string_view b)
{
    size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    for (size_t i = 0; i < n; i++) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

// An integer's decimal text, as a value's getString gives it, written into
// a buffer of the caller's.
struct DecimalBuffer {
    char digits[24];
};
inline std::string_view decimalText(long long v, DecimalBuffer& buffer)
{
    // The decimal text as "%ld" gives it, written without printf.
    char* end = buffer.digits + sizeof buffer.digits;
    char* p = end;
    unsigned long long magnitude = v < 0 ? -static_cast<unsigned long long>(v) : v;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (v < 0)
        *--p = '-';
    return std::string_view(p, size_t(end - p));
}

class CScriptVar;
class CScriptVarRef;
class CScriptEngine;
struct TreeUnit;

// The array index a child name stands for: its decimal value when it has
// only digits (the empty name counting as 0), else -1. Inline: walks over
// an array's entries read every name.
int longArrayIndexOf(const std::string& name);
inline int arrayIndexOf(const std::string& name)
{
    const size_t length = name.size();
    if (length > 9)
        return longArrayIndexOf(name);  // may saturate
    const char* p = name.data();
    int value = 0;
    for (size_t i = 0; i < length; i++) {
        const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned('0');
        if (digit > 9)
            return -1;
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// A reference-counted script value with a list of named child entries.
class CScriptVar : public ::CScriptVar {
public:
    CScriptVar();
    explicit CScriptVar(const std::string& text);
    CScriptVar(const std::string& text, int flags);
    explicit CScriptVar(double number);
    explicit CScriptVar(int number);
    ~CScriptVar();
    CScriptVar(const CScriptVar&) = delete;
    CScriptVar& operator=(const CScriptVar&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    // Counting is inline: it happens for every temporary and entry.
    CScriptVar* incRef()
    {
        refCount++;
        return this;
    }
    void decRef()
    {
        if (refCount > 1) {
            refCount--;
            // It may just have lost the last outside reference into a cycle.
            if (firstRef && candidateSlot < 0)
                becomeCandidate();
        } else {
            releaseLastReference();
        }
    }
    void releaseLastReference();
    void becomeCandidate();

    CScriptVarRef* lookupChild(const std::string& name) { return lookupChild(name, nameBit(name)); }
    // The same, bit being nameBit(name), computed once by the caller.
    CScriptVarRef* lookupChild(const std::string& name, uint64_t bit);
    // The same for a name in any text (an index's digits in a buffer).
    CScriptVarRef* findChild(std::string_view name, uint64_t bit);
    CScriptVarRef* lookupOrAddChild(const std::string& name);
    CScriptVarRef* appendChild(const std::string& name, CScriptVar* child);
    // Appends a temporary entry (named already) as the last child.
    CScriptVarRef* adoptChild(CScriptVarRef* entry);
    CScriptVarRef* setChild(const std::string& name, CScriptVar* child);
    void dropChild(CScriptVarRef* entry);
    // Takes the entry out of the list and hands it over as a temporary.
    CScriptVarRef* releaseChild(CScriptVarRef* entry);
    void dropAllChildren();

    CScriptVar* elementAt(int index);
    int elementCount();
    // Builds the index of a long list: lookups do so at their first.
    void indexList();

    CScriptVar* getParameter(const std::string& name);
    CScriptVar* getReturnVar();
    int getInt();
    const std::string& getString();
    void setInt(int v);
    void setString(const std::string& s);
    void setString(std::string&& s);
    // A script function's body text; the parsed forms of the old one go.
    void setFunctionBody(const std::string& body);
    double getReal();
    void setReal(double d);

    bool isUndefined() const { return (kindFlags & VK_KIND_MASK) == 0; }
    bool isNull() const { return (kindFlags & VK_NULL) != 0; }
    bool isInt() const { return (kindFlags & VK_INTEGER) != 0; }
    bool isDouble() const { return (kindFlags & VK_DOUBLE) != 0; }
    bool isString() const { return (kindFlags & VK_STRING) != 0; }
    bool isFunction() const { return (kindFlags & VK_FUNCTION) != 0; }
    bool isObject() const { return (kindFlags & VK_OBJECT) != 0; }
    bool isArray() const { return (kindFlags & VK_ARRAY) != 0; }
    bool isNative() const { return (kindFlags & VK_NATIVE) != 0; }
    bool isNumericLike() const { return isUndefined() || (kindFlags & VK_NUMERIC_MASK) != 0; }

    // New value (count 0, owned by the caller) of this value op other, op
    // being a token kind; throws CScriptException* for unsupported ones.
    CScriptVar* applyOperator(CScriptVar* other, int op);
    CScriptVar* applyOperatorInto(CScriptVar* other, int op, CScriptVar* reuse);
    // What "x += other" makes of a string x that nobody else holds, done in
    // place: false (nothing done) when this value is any other.
    bool appendInPlace(CScriptVar* other);

    void assignScalar(CScriptVar* src);
    void assignFrom(CScriptVar* src);
    CScriptVar* cloneDeep();

    std::string kindNames() const;
    // Appends the tree's lines, one per value, to out.
    void printTree(const std::string& indent, const std::string& name, std::string& out);
    std::string toSourceText();
    void writeJson(std::ostream& out, const std::string& prefix);
    // The same text, appended to out.
    void appendJson(std::string& out, const std::string& prefix);

    CScriptVarRef* firstRef = nullptr;
    CScriptVarRef* lastRef = nullptr;
    int refCount = 0;
    // Its place among the cycle collector's candidates (-1: none), and its
    // mark while a collection runs.
    int candidateSlot = -1;
    // Beside the count, which every entry that binds the value touches.
    int kindFlags = 0;
    unsigned char cycleMark = 0;
    // Whether an entry in a child list was bound to it while it could not
    // take part in a cycle (CScriptVarRef::mayTakePart false): once it has
    // children, such entries are wrong about it.
    bool boundAsLeaf = false;
    // The entries of its list that may take part (mayTakePart), so that a
    // collection stops reading the list after the last of them; past
    // UNCOUNTED_ENTRIES no longer counted until the list is empty.
    unsigned short partakingEntries = 0;
    static constexpr unsigned short UNCOUNTED_ENTRIES = 0xFFFF;
    void countPartaking(bool more)
    {
        if (partakingEntries != UNCOUNTED_ENTRIES)
            partakingEntries = static_cast<unsigned short>(partakingEntries + (more ? 1 : -1));
    }
    std::string textValue;
    int intValue = 0;
    double realValue = 0.0;
    NativeFunction nativeFn = nullptr;
    void* nativeData = nullptr;
    // Set while a recursive walk (dump, JSON, copy) is inside this value,
    // so that a value which contains itself is visited once per path.
    bool onWalkPath = false;
    // A script function's body parsed into a tree: by the literal that made
    // the value, or at its first call. Whatever gives a value another text
    // drops it or takes the other value's along.
    std::shared_ptr<const TreeUnit> bodyTree;
    // For the memory limit (ScriptMemory.h): the bytes of textValue counted,
    // and the run that built the value or last grew its text.
    size_t countedText = 0;
    unsigned builtInRun = 0;

    // Beside the child list, which stays the source of truth: an index by
    // name to the first entry of each name, kept once the list is long, and
    // the largest array index among the names (-1: none), once counted.
    struct NameHash {
        // FNV-1a: names are short, and a lookup hashes one on every use.
        size_t operator()(std::string_view name) const
        {
            size_t h = 14695981039346656037ull;
            for (char c : name)
                h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            return h;
        }
    };
    // The entry found last is asked for again at once most of the time (a
    // global function in a loop or a recursion): it is kept beside the map
    // until an entry leaves the list, and compared by name before hashing.
    struct ChildIndex : std::unordered_map<std::string_view, CScriptVarRef*, NameHash> {
        CScriptVarRef* recent = nullptr;
    };
    // Made at the first lookup in a long list, not as it grows: an array
    // that a native builds and walks (map, then filter) is never searched
    // by name.
    std::unique_ptr<ChildIndex> childIndex;
    int childCount = 0;
    // Whether a name that does not start with a digit (as an array index
    // does) has joined the list since it was last empty: without one, a
    // member name such as "filter" is known missing from a long array
    // without an index.
    bool hasOtherNames = false;
    uint64_t nameMask = 0;  // a bit per name in the list (drops leave theirs set)

    // One of 64 bits for a name, cheap to compute: a list whose mask lacks
    // a name's bit has no child of that name.
    static uint64_t nameBit(std::string_view name)
    {
        if (name.empty())
            return 1;
        unsigned first = static_cast<unsigned char>(name[0]);
        unsigned last = static_cast<unsigned char>(name.back());
        return uint64_t(1) << ((name.size() * 31 + first * 7 + last) & 63);
    }
    bool mayHaveChild(uint64_t bit) const { return (nameMask & bit) != 0; }
    int largestIndex = UNCOUNTED;
    static constexpr int UNCOUNTED = -2;

private:
    void indexChild(CScriptVarRef* entry);
    void unindexChild(CScriptVarRef* entry);
    void forgetChildren();
    void printTreeAt(const std::string& indent, const std::string& name, int depth, std::string& out);
    void appendJsonAt(std::string& out, std::string& indent, int depth);
    void copyChildrenFrom(CScriptVar* src, std::vector<CScriptVarRef*>& copies, int depth);
    CScriptVar* cloneAt(int depth);
};

// A named entry pointing at a value: a child in a value's list, or a
// temporary held by the evaluator. Counts one reference on its target.
class CScriptVarRef {
public:
    explicit CScriptVarRef(CScriptVar* target) : target(target) { target->incRef(); }
    CScriptVarRef(CScriptVar* target, const std::string& name);
    CScriptVarRef(const CScriptVarRef& other);
    CScriptVarRef& operator=(const CScriptVarRef&) = delete;
    ~CScriptVarRef() { target->decRef(); }
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    void rebind(CScriptVar* value);
    void rebindTo(CScriptVarRef* other);

    // Whether the target may take part in a cycle, known without reading
    // it: a child list's entries only.
    void noteTargetKind();

    std::string entryName;
    // Next to each other, so that a walk down a list reads one line of each.
    CScriptVarRef* nextRef = nullptr;
    CScriptVar* target = nullptr;
    CScriptVarRef* prevRef = nullptr;
    bool inTree = false;
    bool mayTakePart = true;
    // False for a built-in left out of trace(), dump() and the loop-limit
    // report, as ES5 leaves built-ins out of enumeration; the library's
    // members are also left out of the JSON text, Object.keys and for-in.
    bool listed = true;
    // A native's parameter that a call may leave out: it is then bound as
    // undefined. Not shown where the function's members are listed.
    bool optionalParameter = false;
    // The link from a function made inside a call to the scope of that call
    // (the first child of such a function), and from such a scope to the
    // scopes its own function kept: never a parameter, never shown.
    bool keptScope = false;
    CScriptVar* owner = nullptr;  // whose list holds it, while inTree
};

// A function's first parameter: its children past the link to the scopes
// it keeps.
inline CScriptVarRef* firstParameter(CScriptVar* function)
{
    CScriptVarRef* r = function->firstRef;
    return r && r->keptScope ? r->nextRef : r;
}

inline int parameterCount(CScriptVar* function)
{
    return function->childCount - (function->firstRef && function->firstRef->keptScope ? 1 : 0);
}

// Registers the interpreter's own native functions (eval, trace, Math...),
// and the extras every host gives (Array.join, Array.push, String.split).
void installBuiltins(CScriptEngine* engine);
void installConsoleExtras(CScriptEngine* engine);
void installClock(CScriptEngine* engine);

// The public face's way in: the engine a public engine owns, and the value
// a public value pointer shows.
struct FaceAccess {
    static CScriptEngine* inner(::CScriptEngine* engine) { return engine->inner_; }
};
inline CScriptVar* inside(::CScriptVar* value) { return static_cast<CScriptVar*>(value); }

// A native of the library itself, written against the values inside:
// registered as asNative<f>, it is called with the scope it expects.
template <void (*F)(CScriptVar*, void*)>
void asNative(::CScriptVar* scope, void* userdata)
{
    F(inside(scope), userdata);
}

class TreeEvaluator;
class RegExpCache;

// The interpreter: owns the global object and the three prototype objects.
class CScriptEngine {
public:
    CScriptEngine();
    ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    void execute(const std::string& code);
    CScriptVarRef evalExpressions(const std::string& code);
    // listed false: left out of trace(), dump() and the loop-limit report.
    void addNative(const std::string& descriptor, NativeFunction fn, void* userdata, bool listed = true);
    CScriptVar* getGlobalObject();
    // Everything the engine prints goes to sink from now on; an empty sink
    // means standard output, where it goes until one is set.
    void setOutputSink(OutputSink sink);
    // Calls a function value as a call in a script would, with arguments
    // bound to its parameters in order (missing ones undefined); returns the
    // entry of what it returned. Errors pass as the function raised them.
    CScriptVarRef callFunction(CScriptVar* function, CScriptVar* thisValue, const std::vector<CScriptVar*>& arguments);
    void writeOutput(const std::string& text);
    // Frees the reference cycles nothing holds any more. A safe point: it
    // does nothing while a script runs on this thread.
    void collectCycles();
    // The most bytes the values of the scripts may hold (0: no limit); past
    // it a statement fails with "Out of memory".
    void setMemoryLimit(size_t bytes);

    // Names and members (Evaluator.cpp).
    CScriptVarRef* lookupInScopes(const std::string& name);
    inline CScriptVarRef* lookupInScopes(const std::string& name, uint64_t bit);  // defined below
    // The same past the innermost scope, which the caller has looked through.
    inline CScriptVarRef* lookupBelowInnermost(const std::string& name, uint64_t bit);
    // The same in the outermost count scopes, innermost of them first.
    inline CScriptVarRef* lookupInOuterScopes(size_t count, const std::string& name, uint64_t bit);
    CScriptVarRef* lookupInherited(CScriptVar* value, const std::string& name);

    CScriptVar* globalObject = nullptr;
    std::vector<CScriptVar*> scopeStack;
    // The name masks of the scopes between the outermost and the innermost
    // ORed together: a name whose bit is not in it is looked up in those two
    // alone. A scope gains children only while it is the innermost (or the
    // outermost, the global object), so the mask is taken as a call starts.
    uint64_t middleScopesMask = 0;
    CScriptVar* stringProto = nullptr;
    CScriptVar* objectProto = nullptr;
    CScriptVar* arrayProto = nullptr;
    // What regular expression literals inherit from, once the library that
    // gives them their methods is installed (RegExpLibrary.h); and the
    // patterns compiled last, for them and for new RegExp.
    CScriptVar* regExpProto = nullptr;
    std::unique_ptr<RegExpCache> regExpCache;

    // Temporaries that a postfix chain stepped past; their values may own the
    // entry the chain ends with, so they live until the statement ends.
    std::vector<CScriptVar*> heldTemporaries;  // each counted once
    // Values holding the entries the library took out of arrays (pop,
    // sort, a.length = n): a statement further out may still hold one of
    // them, so they go when the outermost statement ends. Each counted once.
    std::vector<CScriptVar*> retiredEntries;
    void releaseRetiredEntries()
    {
        while (!retiredEntries.empty()) {
            CScriptVar* v = retiredEntries.back();
            retiredEntries.pop_back();
            v->decRef();
        }
    }
    // What a call's "return" holds until the function rebinds it: an
    // undefined value that nothing changes, marked as in a tree so that
    // nobody deletes it.
    CScriptVarRef* parseOnlyResult = nullptr;
    int callDepth = 0;
    int nestingDepth = 0;
    // Statements the engine may still carry out before "Too much work";
    // negative means unbounded. A fuzzing harness bounds it so that a
    // script's own endless work does not pass for a hang. A statement only
    // parsed counts too, a block only parsed as one.
    long statementBudget = -1;
    int loopRoundLimit = MAX_LOOP_ROUNDS;
    int callDepthLimit = MAX_CALL_DEPTH;
    OutputSink outputSink;
    // Where reportError sends the errors of runs a plug-in starts on its own.
    std::function<void(const std::string&)> errorSink;
    // A collection after every statement, even inside a run: for a harness
    // that checks that no collection changes what a script does.
    bool collectEveryStatement = false;
    size_t memoryLimit = DEFAULT_SCRIPT_MEMORY_LIMIT;
    // Runs every text and every function body, each parsed once into a tree
    // (TreeEvaluator.h).
    std::unique_ptr<TreeEvaluator> treeEvaluator;

private:
    // The evaluator of parsed trees looks members up the same way.
    friend class TreeEvaluator;
    CScriptVarRef* lookupInherited(CScriptVar* value, const std::string& name, CScriptVar*& owner);
};

// Every name an expression reads comes through here; inlined into both
// evaluators, which look names up most.
inline CScriptVarRef* CScriptEngine::lookupInScopes(const std::string& name, uint64_t bit)
{
    size_t depth = scopeStack.size();
    if (depth > 2 && !(middleScopesMask & bit)) {
        // Only the innermost and the outermost scope may hold the name.
        CScriptVar* innermost = scopeStack[depth - 1];
        CScriptVarRef* r = innermost->mayHaveChild(bit) ? innermost->lookupChild(name, bit) : nullptr;
        return r ? r : lookupInOuterScopes(1, name, bit);
    }
    return lookupInOuterScopes(depth, name, bit);
}

inline CScriptVarRef* CScriptEngine::lookupBelowInnermost(const std::string& name, uint64_t bit)
{
    size_t depth = scopeStack.size();
    if (depth > 2 && !(middleScopesMask & bit)) {
        CScriptVar* outermost = scopeStack[0];
        return outermost->mayHaveChild(bit) ? outermost->lookupChild(name, bit) : nullptr;
    }
    return lookupInOuterScopes(depth - 1, name, bit);
}

inline CScriptVarRef* CScriptEngine::lookupInOuterScopes(size_t count, const std::string& name, uint64_t bit)
{
    CScriptVar* const* bottom = scopeStack.data();
    for (CScriptVar* const* p = bottom + count; p != bottom;) {
        CScriptVar* scope = *--p;
        if (!scope->mayHaveChild(bit))
            continue;
        if (CScriptVarRef* r = scope->lookupChild(name, bit))
            return r;
    }
    return nullptr;
}

} // namespace veltscript

#endif
