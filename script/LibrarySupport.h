// What the natives of the standard library share: arguments read as ES5
// converts them, number results in the language's own kinds, the limits
// on texts they build, and registration that keeps them out of
// enumeration. Private to the library.
#ifndef VELT_SCRIPT_LIBRARYSUPPORT_H
#define VELT_SCRIPT_LIBRARYSUPPORT_H

#include <initializer_list>
#include <string>
#include <vector>

#include "script/ScriptInternals.h"
#include "script/ScriptMemory.h"

namespace veltscript {
namespace library {

inline CScriptVar* argument(CScriptVar* scope, const char* name) { return scope->getParameter(name); }
inline CScriptVar* thisValue(CScriptVar* scope) { return scope->getParameter("this"); }
// An optional parameter the call left out reads as undefined.
inline bool given(CScriptVar* value) { return !value->isUndefined(); }

// ES5's ToNumber within the language's values: a string is read as a
// number literal (white space around it allowed, "" is 0), undefined and
// what is neither number nor text are NaN, null is 0.
double toNumber(CScriptVar* value);
// ToInteger: NaN is 0, the fraction dropped, the result clamped to
// +-2^53 so that callers may compute with it in 64 bits.
long long toInteger(CScriptVar* value);
// A position argument of slice and its kin: negative counts from the end;
// the result lies in [0, length]. Left out, it is fallback.
long long relativePosition(CScriptVar* value, long long length, long long fallback);

// The same for a position that does not count from the end (startsWith,
// includes): clamped to [0, length].
long long clampedPosition(CScriptVar* value, long long length, long long fallback);

// split's limit as ES5 reads it, a 32-bit unsigned number: left out, or
// out of that range, it is the largest.
long long splitLimit(CScriptVar* limit);

// A digit's value in bases up to 36 (a letter in either case counts from
// 10), 99 for a byte that is none.
int digitValue(char c);

// A whole number in the integer range is stored as an integer, anything
// else as a double: Math.floor(3.5) is the integer 3, Math.sqrt(2) a double.
// Negative zero, which the integers cannot hold, becomes 0.
void setNumber(CScriptVar* result, double number);

// Calls a script's function from a native (CScriptEngine's evaluator keeps
// the caller's scopes visible); errors pass as the function raised them.
CScriptVarRef callBack(CScriptEngine* engine, CScriptVar* function, CScriptVar* thisValue,
                       std::initializer_list<CScriptVar*> arguments);

// A number as ES5 writes it: the shortest digits that read back the same
// double, 2.5 as "2.5", 1e21 as "1e+21", NaN and Infinity by name.
std::string numberText(double number);

// A script error raised by a native: the evaluator adds the position.
[[noreturn]] void raise(const std::string& text);
// Before a native builds a text of that many bytes: past the longest text
// a script may hold it is a script error, past the memory limit it fails
// as an allocation does.
void checkTextRoom(size_t bytes);

// Within a loop that makes values: past the memory limit it fails as an
// allocation does, before the next statement would notice.
inline void checkMemory() { scriptmemory::checkRoomFor(0); }

// As CScriptEngine::addNative, but the function (and each object on its
// path that the call makes) is left out of trace, dumps, the JSON text
// and Object.keys.
void addHidden(CScriptEngine* engine, const std::string& descriptor, NativeFunction fn, void* userdata);
// Makes the global object of that name callable: a call runs fn, with one
// optional parameter named parameter.
void addHiddenCall(CScriptEngine* engine, const std::string& objectName, const std::string& parameter,
                   NativeFunction fn, void* userdata);
// The same with several optional parameters.
void addHiddenCall(CScriptEngine* engine, const std::string& objectName, std::initializer_list<const char*> parameters,
                   NativeFunction fn, void* userdata);
// A hidden member name of the global object path ("Math", "PI").
void addHiddenValue(CScriptEngine* engine, const std::string& objectName, const std::string& name, CScriptVar* value);

// The elements 0 to length - 1 of an array, each held by a temporary
// entry while a native works on them (a callback may drop them from the
// array meanwhile); null where the array has a hole.
class HeldElements {
public:
    HeldElements() = default;
    explicit HeldElements(CScriptVar* array);
    ~HeldElements();
    HeldElements(const HeldElements&) = delete;
    HeldElements& operator=(const HeldElements&) = delete;

    size_t size() const { return entries_.size(); }
    CScriptVar* at(size_t i) const { return entries_[i] ? entries_[i]->target : nullptr; }
    void append(CScriptVar* value);  // null: a hole

private:
    std::vector<CScriptVarRef*> entries_;
};

// Takes entries out of their lists without freeing them: the evaluator may
// hold one (a[0] in a[0] + a.pop()) until its statement ends. They move to
// a value that the engine lets go of when the outermost statement ends.
class Retirement {
public:
    explicit Retirement(CScriptEngine* engine) : engine(engine) {}
    Retirement(const Retirement&) = delete;
    Retirement& operator=(const Retirement&) = delete;

    void retire(CScriptVar* owner, CScriptVarRef* entry);

private:
    CScriptEngine* engine;
    CScriptVar* holder = nullptr;
};

// Puts values in place of the array's elements: every child named by an
// index goes, then values[i] becomes element i (holes stay holes). Other
// members stay where they are.
void replaceElements(CScriptEngine* engine, CScriptVar* array, const HeldElements& values);

// A new array of the values, held by the entry returned.
CScriptVarRef newArray(const HeldElements& values);

} // namespace library
} // namespace veltscript

#endif
