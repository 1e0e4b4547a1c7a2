// The public classes as thin faces over the interpreter inside: each call
// goes to the value or engine it shows.
#include "script/Builtins.h"
#include "script/ScriptInternals.h"

#include <algorithm>

using veltscript::inside;

CScriptException::CScriptException(const std::string& text) : errorText(text) {}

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

CScriptVar* CScriptVar::findChild(const std::string& name)
{
    veltscript::CScriptVarRef* entry = inside(this)->lookupChild(name);
    return entry ? entry->target : nullptr;
}

int CScriptVar::getInt() { return inside(this)->getInt(); }

const std::string& CScriptVar::getString() { return inside(this)->getString(); }

void CScriptVar::setInt(int v) { inside(this)->setInt(v); }

void CScriptVar::setString(const std::string& s) { inside(this)->setString(s); }

// ---- handles ----

CScriptValue::CScriptValue(CScriptVar* value) : value_(value)
{
    if (value_)
        inside(value_)->incRef();
}

CScriptValue::CScriptValue(const CScriptValue& other) : CScriptValue(other.value_) {}

CScriptValue::CScriptValue(CScriptValue&& other) noexcept : value_(other.value_) { other.value_ = nullptr; }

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

CScriptVar* CScriptEngine::getGlobalObject() { return inner_->getGlobalObject(); }

void CScriptEngine::setOutputSink(OutputSink sink) { inner_->setOutputSink(std::move(sink)); }

CScriptValue CScriptEngine::evaluate(const std::string& code)
{
    veltscript::CScriptVarRef result = inner_->evalExpressions(code);
    return CScriptValue(result.target);
}

void installBuiltins(CScriptEngine* engine) { veltscript::installBuiltins(veltscript::FaceAccess::inner(engine)); }

void installConsoleExtras(CScriptEngine* engine)
{
    veltscript::installConsoleExtras(veltscript::FaceAccess::inner(engine));
}

void installClock(CScriptEngine* engine) { veltscript::installClock(veltscript::FaceAccess::inner(engine)); }
