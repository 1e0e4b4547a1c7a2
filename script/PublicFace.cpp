// The public classes as thin faces over the interpreter inside: each call
// goes to the value or engine it shows.
#include "script/Builtins.h"
#include "script/ScriptInternals.h"

#include <algorithm>
#include <sstream>

// The public limits' defaults are the engine's own, written again in the
// header that cannot include this one.
static_assert(CScriptLimits().memoryBytes == veltscript::DEFAULT_SCRIPT_MEMORY_LIMIT, "memory limit defaults differ");
static_assert(CScriptLimits().loopRounds == veltscript::MAX_LOOP_ROUNDS, "loop limit defaults differ");
static_assert(CScriptLimits().callDepth == veltscript::MAX_CALL_DEPTH, "call depth defaults differ");

using veltscript::inside;

CScriptException::CScriptException(const std::string& text) : errorText(text) {}

// Wraps s in double quotes for use as a string literal. Each character is tested once and the
// result goes to a separate string, so a backslash added here is never escaped again: the three
// characters a"b come out as "a\"b". A line break becomes backslash and n; characters other than
// these three are copied as they are.
std::string getJSString(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    out += '"';
    return out;
}

// ---- values ----

CScriptVar* CScriptVar::getParameter(const std::string& name) { return inside(this)->getParameter(name); }

CScriptVar* CScriptVar::getReturnVar() { return inside(this)->getReturnVar(); }

// Null when there is no such child. The pointer is handed out without taking a count, so a caller
// that wants to keep the value wraps it in a CScriptValue.
CScriptVar* CScriptVar::findChild(const std::string& name)
{
    veltscript::CScriptVarRef* entry = inside(this)->lookupChild(name);
    return entry ? entry->target : nullptr;
}

namespace {

// A call's scope holds "this" first when the call has one, then the
// parameters in their order, then "return".
veltscript::CScriptVarRef* firstParameter(veltscript::CScriptVar* scope)
{
    veltscript::CScriptVarRef* entry = scope->firstRef;
    if (entry && entry->entryName == "this")
        entry = entry->nextRef;
    // Null for a scope that is empty or holds only "this", so callers test the entry before
    // reading its name.
    return entry;
}

bool isReturnEntry(const veltscript::CScriptVarRef* entry) { return entry->entryName == "return"; }

// What to store for a handle: its own value, or a newly made one when the handle is empty, so that
// the setters below never pass null on.
veltscript::CScriptVar* bound(const CScriptValue& value)
{
    return value ? inside(value.get()) : new veltscript::CScriptVar();
}

} // namespace

// Walks the scope's linked entries and stops at "return", which is not an argument. In a scope of
// this, a, b, return, index 1 gives b, while index 2 meets "return" and gives null, as does a
// negative index. The cost grows with the index.
CScriptVar* CScriptVar::getArgument(int index)
{
    if (index < 0)
        return nullptr;
    veltscript::CScriptVarRef* entry = firstParameter(inside(this));
    for (int i = 0; entry && !isReturnEntry(entry); i++, entry = entry->nextRef) {
        if (i == index)
            return entry->target;
    }
    return nullptr;
}

// Takes the same walk as getArgument, so the indexes from 0 to one below this count are just those
// for which getArgument finds an entry.
int CScriptVar::getArgumentCount()
{
    int count = 0;
    for (veltscript::CScriptVarRef* entry = firstParameter(inside(this)); entry && !isReturnEntry(entry);
         entry = entry->nextRef)
        count++;
    return count;
}

// Points the scope's "return" entry at the given value itself, adding the entry if it is not there
// yet. The value that was bound before is replaced, not written into.
void CScriptVar::setReturnValue(const CScriptValue& value)
{
    inside(this)->lookupOrAddChild("return")->rebind(bound(value));
}

void CScriptVar::setMember(const std::string& name, const CScriptValue& value)
{
    inside(this)->setChild(name, bound(value));
}

// Elements are children named by their decimal index, so element 3 is the child "3". A negative
// index is ignored without an error.
void CScriptVar::setElement(int index, const CScriptValue& value)
{
    if (index >= 0)
        setMember(std::to_string(index), value);
}

// Null for a negative index and for an element that is not there; reading does not add one.
CScriptVar* CScriptVar::getElement(int index)
{
    return index >= 0 ? findChild(std::to_string(index)) : nullptr;
}

int CScriptVar::getInt() { return inside(this)->getInt(); }

const std::string& CScriptVar::getString() { return inside(this)->getString(); }

double CScriptVar::getReal() { return inside(this)->getReal(); }

void CScriptVar::setInt(int v) { inside(this)->setInt(v); }

void CScriptVar::setString(const std::string& s) { inside(this)->setString(s); }

void CScriptVar::setReal(double d) { inside(this)->setReal(d); }

bool CScriptVar::isUndefined() { return inside(this)->isUndefined(); }
bool CScriptVar::isNull() { return inside(this)->isNull(); }
bool CScriptVar::isInt() { return inside(this)->isInt(); }
bool CScriptVar::isDouble() { return inside(this)->isDouble(); }
bool CScriptVar::isString() { return inside(this)->isString(); }
bool CScriptVar::isFunction() { return inside(this)->isFunction(); }
bool CScriptVar::isObject() { return inside(this)->isObject(); }
bool CScriptVar::isArray() { return inside(this)->isArray(); }

std::string CScriptVar::toJson()
{
    std::ostringstream json;
    inside(this)->writeJson(json, "");
    return json.str();
}

int CScriptVar::getArrayLength() { return inside(this)->elementCount(); }

int CScriptVar::getChildCount() { return inside(this)->childCount; }

// ---- handles ----

CScriptValue::CScriptValue(CScriptVar* value) : value_(value)
{
    // Each handle that is not empty holds one count on its value, which the destructor gives back.
    // An empty handle holds null and counts nothing.
    if (value_)
        inside(value_)->incRef();
}

// Goes through the constructor above so that the copy takes a count of its own.
CScriptValue::CScriptValue(const CScriptValue& other) : CScriptValue(other.value_) {}

// Takes over the count the other handle held. The other must be emptied, or its destructor would
// release that same count a second time.
CScriptValue::CScriptValue(CScriptValue&& other) noexcept : value_(other.value_) { other.value_ = nullptr; }

// The parameter is already a copy or a moved handle, so swapping is enough for both kinds of
// assignment. The old value leaves in the parameter and is released when that is destroyed, after
// the new one is in place, which also makes assigning a handle to itself work.
CScriptValue& CScriptValue::operator=(CScriptValue other) noexcept
{
    std::swap(value_, other.value_);
    return *this;
}

CScriptValue::~CScriptValue()
{
    if (value_)
        inside(value_)->decRef();
}

// ---- the engine ----

CScriptEngine::CScriptEngine() : inner_(new veltscript::CScriptEngine) {}

CScriptEngine::~CScriptEngine() { delete inner_; }

void CScriptEngine::execute(const std::string& code) { inner_->execute(code); }

void CScriptEngine::addNative(const std::string& descriptor, NativeFunction fn, void* userdata)
{
    inner_->addNative(descriptor, fn, userdata);
}

void CScriptEngine::addHiddenNative(const std::string& descriptor, NativeFunction fn, void* userdata)
{
    inner_->addNative(descriptor, fn, userdata, false);
}

CScriptVar* CScriptEngine::getGlobalObject() { return inner_->getGlobalObject(); }

void CScriptEngine::setOutputSink(OutputSink sink) { inner_->setOutputSink(std::move(sink)); }

void CScriptEngine::setErrorSink(std::function<void(const std::string& text)> sink)
{
    inner_->errorSink = std::move(sink);
}

// A sink gets the bare text. Without one the text joins the script's ordinary output, with a
// prefix and a line end added.
void CScriptEngine::reportError(const std::string& text)
{
    if (inner_->errorSink)
        inner_->errorSink(text);
    else
        inner_->writeOutput("Script error: " + text + "\n");
}

void CScriptEngine::collectCycles() { inner_->collectCycles(); }

CScriptValue CScriptEngine::evaluate(const std::string& code)
{
    veltscript::CScriptVarRef result = inner_->evalExpressions(code);
    // The handle takes its count while result is still alive; result is destroyed only after the
    // returned handle is built.
    return CScriptValue(result.target);
}

// An unknown name gives an empty handle and adds nothing to the global object.
CScriptValue CScriptEngine::getGlobal(const std::string& name)
{
    veltscript::CScriptVarRef* entry = inner_->globalObject->lookupChild(name);
    return CScriptValue(entry ? entry->target : nullptr);
}

// An empty handle is passed on as null here, unlike in setMember, where bound makes a new value
// for it.
void CScriptEngine::setGlobal(const std::string& name, const CScriptValue& value)
{
    inner_->globalObject->setChild(name, value ? inside(value.get()) : nullptr);
}

CScriptValue CScriptEngine::call(const CScriptValue& function, const std::vector<CScriptValue>& arguments,
                                 const CScriptValue& thisValue)
{
    // Thrown as a pointer, so a handler has to catch CScriptException*. Only an empty handle is
    // caught here; any other value goes on to callFunction.
    if (!function)
        throw new CScriptException("Expecting a function");
    // These are bare pointers without counts: the caller's handles in arguments keep the values
    // alive during the call. An empty handle keeps its place as null, so later arguments do not
    // shift.
    std::vector<veltscript::CScriptVar*> values;
    values.reserve(arguments.size());
    for (const CScriptValue& argument : arguments)
        values.push_back(argument ? inside(argument.get()) : nullptr);
    veltscript::CScriptVarRef result = inner_->callFunction(inside(function.get()),
        thisValue ? inside(thisValue.get()) : nullptr, values);
    return CScriptValue(result.target);
}

// In this and the four makers below, the new value goes straight into a handle, which counts it
// and releases it later.
CScriptValue CScriptEngine::newString(const std::string& text) { return CScriptValue(new veltscript::CScriptVar(text)); }

CScriptValue CScriptEngine::newInt(int number) { return CScriptValue(new veltscript::CScriptVar(number)); }

CScriptValue CScriptEngine::newReal(double number) { return CScriptValue(new veltscript::CScriptVar(number)); }

CScriptValue CScriptEngine::newObject() { return CScriptValue(new veltscript::CScriptVar("", veltscript::VK_OBJECT)); }

CScriptValue CScriptEngine::newArray() { return CScriptValue(new veltscript::CScriptVar("", veltscript::VK_ARRAY)); }

void CScriptEngine::setLimits(const CScriptLimits& limits)
{
    inner_->statementBudget = limits.statements;
    // Loop rounds and call depth are raised to at least 1. Call depth is also capped at
    // MAX_CALL_DEPTH, so a host can lower that limit but not lift it. The statement count is
    // stored as given.
    inner_->loopRoundLimit = std::max(1, limits.loopRounds);
    inner_->callDepthLimit = std::min(std::max(1, limits.callDepth), veltscript::MAX_CALL_DEPTH);
    inner_->setMemoryLimit(limits.memoryBytes);
}

// Reads the engine's own fields, so a limit that setLimits adjusted comes back adjusted:
// loopRounds set to 0 reads as 1.
CScriptLimits CScriptEngine::limits()
{
    CScriptLimits limits;
    limits.statements = inner_->statementBudget;
    limits.loopRounds = inner_->loopRoundLimit;
    limits.callDepth = inner_->callDepthLimit;
    limits.memoryBytes = inner_->memoryLimit;
    return limits;
}

void installBuiltins(CScriptEngine* engine) { veltscript::installBuiltins(veltscript::FaceAccess::inner(engine)); }

void installConsoleExtras(CScriptEngine* engine)
{
    veltscript::installConsoleExtras(veltscript::FaceAccess::inner(engine));
}

void installClock(CScriptEngine* engine) { veltscript::installClock(veltscript::FaceAccess::inner(engine)); }
