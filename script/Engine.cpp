// The interpreter object: construction and the public operations. Texts
// and function bodies run on the tree evaluator (TreeEvaluator.h).
#include <cstdio>
#include <memory>

#include "script/CycleCollector.h"
#include "script/ParseGuards.h"
#include "script/RegExpCache.h"
#include "script/RunGuards.h"
#include "script/ScriptMemory.h"
#include "script/Tokenizer.h"
#include "script/TreeEvaluator.h"
#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// Reads the tokens of a native's descriptor ("function a.b.c(x, y)").
class DescriptorReader {
public:
    explicit DescriptorReader(const std::string& descriptor) : tokenizer(descriptor) {}

    int kind() const { return token().kind; }
    const std::string& text() const
    {
        static const std::string none;
        return token().textIndex >= 0 ? tokenizer.tokenList().texts[size_t(token().textIndex)] : none;
    }
    // Text is read before this call, since a match moves on to the next token. The index stops at
    // the last token, so kind() and text() stay within the list at the end.
    void expect(int expected)
    {
        if (kind() != expected)
            throw new CScriptException(tokenizer.mismatch(kind(), expected, token().startPos));
        if (index + 1 < tokenizer.tokenList().tokens.size())
            index++;
    }

private:
    CScriptTokenizer tokenizer;
    size_t index = 0;

    const Token& token() const { return tokenizer.tokenList().tokens[index]; }
};

} // namespace

// The engine takes its own count on each prototype, so lookupInherited can still use stringProto
// after a script gives String another value.
CScriptEngine::CScriptEngine()
{
    globalObject = (new CScriptVar("", VK_OBJECT))->incRef();
    stringProto = (new CScriptVar("", VK_OBJECT))->incRef();
    arrayProto = (new CScriptVar("", VK_OBJECT))->incRef();
    objectProto = (new CScriptVar("", VK_OBJECT))->incRef();
    globalObject->appendChild("String", stringProto);
    globalObject->appendChild("Array", arrayProto);
    globalObject->appendChild("Object", objectProto);
    parseOnlyResult = new CScriptVarRef(new CScriptVar());
    parseOnlyResult->inTree = true;
    regExpCache.reset(new RegExpCache);
    treeEvaluator.reset(new TreeEvaluator(*this));
}

CScriptEngine::~CScriptEngine()
{
    // The evaluator, scopes and retired entries go before the objects they may refer to. Cycles
    // are collected last, once the engine's own counts no longer keep them alive.
    treeEvaluator.reset();
    scopeStack.clear();
    releaseRetiredEntries();
    stringProto->decRef();
    arrayProto->decRef();
    objectProto->decRef();
    if (regExpProto)
        regExpProto->decRef();
    globalObject->decRef();
    delete parseOnlyResult;
    collectCycles();
}

CScriptVar* CScriptEngine::getGlobalObject()
{
    return globalObject;
}

void CScriptEngine::collectCycles()
{
    CycleCollector::forThisThread().collect();
}

void CScriptEngine::setOutputSink(OutputSink sink)
{
    outputSink = std::move(sink);
}

void CScriptEngine::writeOutput(const std::string& text)
{
    if (text.empty())
        return;
    if (outputSink)
        outputSink(text.data(), text.size());
    else
        std::fwrite(text.data(), 1, text.size(), stdout);
}

void CScriptEngine::execute(const std::string& code)
{
    treeEvaluator->execute(code);
}

void CScriptEngine::setMemoryLimit(size_t bytes) { memoryLimit = bytes; }

// Builds a scope with "this" when given, an entry per parameter and "return", runs the function in
// it and hands back what "return" then holds. A value that is not a function throws.
CScriptVarRef CScriptEngine::callFunction(CScriptVar* function, CScriptVar* thisValue,
                                          const std::vector<CScriptVar*>& arguments)
{
    if (!function->isFunction())
        throw new CScriptException("Expecting a function");
    // Keeps the function alive should its own code drop the last other reference to it.
    CScriptVarRef functionHold(function);
    std::unique_ptr<CScriptVarRef> result;
    // A hook called from C++ counts against the limit as a run of text does.
    runWithinMemoryLimit(*this, [&] {
        CallState call(this);
        // Counted, as a function made in the call may keep it.
        CScriptVarRef scopeHold(new CScriptVar());
        CScriptVar& scope = *scopeHold.target;
        scope.kindFlags = VK_FUNCTION;
        if (thisValue)
            scope.setChild("this", thisValue);
        // As in a script's call: values without children pass as copies.
        int parameters = parameterCount(function);
        CScriptVarRef* parameter = firstParameter(function);
        for (int i = 0; i < parameters && parameter; i++, parameter = parameter->nextRef) {
            // With two parameters and one argument, the second gets null here and appendChild
            // makes it an undefined value. Arguments beyond the parameters are ignored.
            CScriptVar* value = size_t(i) < arguments.size() ? arguments[size_t(i)] : nullptr;
            if (value && !value->firstRef)
                value = value->cloneDeep();
            scope.appendChild(parameter->entryName, value);
        }
        // A script function's "return" starts on this shared value. If it is still there after the
        // run, nothing was returned, and a new undefined value replaces it so that the caller
        // never holds the shared one.
        CScriptVar* placeholder = parseOnlyResult->target;
        CScriptVarRef* ret = scope.appendChild("return", function->isNative() ? nullptr : placeholder);
        {
            NestingGuard depth(callDepth, callDepthLimit, "Too much recursion");
            scopeStack.push_back(&scope);
            treeEvaluator->runFunction(function, &scope);
            // Must come before the return value is taken: when it throws, result stays empty and
            // is not read.
            treeEvaluator->raiseUncaught();
        }
        if (ret->target == placeholder)
            ret->rebind(new CScriptVar());
        result.reset(new CScriptVarRef(ret->target));
    });
    return *result;
}

CScriptVarRef CScriptEngine::evalExpressions(const std::string& code)
{
    return treeEvaluator->evalExpressions(code);
}

// descriptor := 'function' ID { '.' ID } '(' { ID ['?'] [','] } ')'
// (a '?' marks a parameter that calls may leave out; those after it too)
// The objects of the path are made as it is read, also when a later part
// of the descriptor fails.
void CScriptEngine::addNative(const std::string& descriptor, NativeFunction fn, void* userdata, bool listed)
{
    DescriptorReader reader(descriptor);
    CScriptVar* base = globalObject;
    reader.expect(TOK_KW_FUNCTION);
    std::string name = reader.text();
    reader.expect(TOK_IDENT);
    // For "function JSON.parse(text)" the name is first "JSON"; the dot finds or makes that object
    // under the global one, base moves into it and the name becomes "parse".
    while (reader.kind() == '.') {
        reader.expect('.');
        CScriptVarRef* entry = base->lookupChild(name);
        if (!entry)
            entry = base->appendChild(name, new CScriptVar("", VK_OBJECT));
        base = entry->target;
        name = reader.text();
        reader.expect(TOK_IDENT);
    }
    CScriptVar* function = new CScriptVar("", VK_FUNCTION | VK_NATIVE);
    // Owns the function while the parameters are read, so that it is released when expect()
    // throws.
    TempRef hold(new CScriptVarRef(function));
    function->nativeFn = fn;
    function->nativeData = userdata;
    reader.expect('(');
    bool optional = false;
    while (reader.kind() != ')') {
        CScriptVarRef* parameter = function->setChild(reader.text(), nullptr);  // a repeated name stays one
        reader.expect(TOK_IDENT);
        // After the first '?' each later parameter needs one too: "(a, b?, c)" fails at the
        // closing bracket, where '?' is expected.
        if (optional || reader.kind() == '?') {
            reader.expect('?');
            optional = true;
            parameter->optionalParameter = true;
        }
        if (reader.kind() != ')')
            reader.expect(',');
    }
    reader.expect(')');
    // Attached only after the whole descriptor has been read, so a malformed one registers no
    // function. An unlisted entry is passed over by JsonWriter::writeObject, for one.
    base->appendChild(name, function)->listed = listed;
}

} // namespace veltscript
