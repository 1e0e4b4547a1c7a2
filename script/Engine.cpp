// The interpreter object: construction, the three public operations and the
// statement grammar with its loops.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "script/CycleCollector.h"
#include "script/ParseGuards.h"
#include "script/RunGuards.h"
#include "script/ScriptMemory.h"
#include "script/Tokenizer.h"
#include "script/TreeEvaluator.h"
#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// A call from outside for a run of script text, which also gets a tokenizer
// of its own.
class RunState {
public:
    RunState(CScriptEngine* engine, const std::string& code) : call(engine), swap(engine, new CScriptTokenizer(code)) {}

private:
    CallState call;
    TokenizerSwap swap;
};

// The sub-tokenizers a loop re-reads. When an error leaves one of them
// current, it is stranded for the run to take the error position from.
class LoopTokenizers {
public:
    explicit LoopTokenizers(CScriptEngine* engine) : engine(engine), saved(engine->tokenizer) {}
    ~LoopTokenizers()
    {
        for (CScriptTokenizer* t : own) {
            if (t == engine->tokenizer)
                engine->strandedTokenizers.push_back(t);
            else
                delete t;
        }
    }
    LoopTokenizers(const LoopTokenizers&) = delete;
    LoopTokenizers& operator=(const LoopTokenizers&) = delete;

    CScriptTokenizer* adopt(CScriptTokenizer* t)
    {
        own.push_back(t);
        return t;
    }
    void makeCurrent(CScriptTokenizer* t)
    {
        t->rewind();
        engine->tokenizer = t;
    }
    void restore() { engine->tokenizer = saved; }

private:
    CScriptEngine* engine;
    CScriptTokenizer* saved;
    std::vector<CScriptTokenizer*> own;
};

} // namespace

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
    treeEvaluator.reset(new TreeEvaluator(*this));
}

CScriptEngine::~CScriptEngine()
{
    treeEvaluator.reset();
    scopeStack.clear();
    stringProto->decRef();
    arrayProto->decRef();
    objectProto->decRef();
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

CScriptException* CScriptEngine::wrapError(CScriptException* inner)
{
    std::unique_ptr<CScriptException> owned(inner);
    CScriptException* wrapped = new CScriptException("Error " + inner->errorText + " at " + tokenizer->describePosition(-1));
    tokenizer->findPosition(-1, wrapped->line, wrapped->column);
    return wrapped;
}

void CScriptEngine::execute(const std::string& code)
{
    if (!runningParser) {
        treeEvaluator->execute(code);
        return;
    }
    SafePoint end;
    runWithinMemoryLimit(*this, [&] {
        RunState run(this, code);
        try {
            bool live = true;
            while (tokenizer->tokenKind != TOK_END)
                parseStatement(live);
        } catch (CScriptException* e) {
            throw wrapError(e);
        }
    });
}

void CScriptEngine::setMemoryLimit(size_t bytes) { memoryLimit = bytes; }

CScriptVarRef CScriptEngine::callFunction(CScriptVar* function, CScriptVar* thisValue,
                                          const std::vector<CScriptVar*>& arguments)
{
    if (!function->isFunction())
        throw new CScriptException("Expecting a function");
    CScriptVarRef functionHold(function);
    std::unique_ptr<CScriptVarRef> result;
    // A hook called from C++ counts against the limit as a run of text does.
    runWithinMemoryLimit(*this, [&] {
        CallState call(this);
        CScriptVar scope;  // nothing counts on it: it ends with the call
        scope.kindFlags = VK_FUNCTION;
        if (thisValue)
            scope.setChild("this", thisValue);
        // As in a script's call: values without children pass as copies.
        int parameterCount = function->childCount;
        CScriptVarRef* parameter = function->firstRef;
        for (int i = 0; i < parameterCount && parameter; i++, parameter = parameter->nextRef) {
            CScriptVar* value = size_t(i) < arguments.size() ? arguments[size_t(i)] : nullptr;
            if (value && !value->firstRef)
                value = value->cloneDeep();
            scope.appendChild(parameter->entryName, value);
        }
        CScriptVar* placeholder = parseOnlyResult->target;
        CScriptVarRef* ret = scope.appendChild("return", function->isNative() ? nullptr : placeholder);
        {
            NestingGuard depth(callDepth, callDepthLimit, "Too much recursion");
            scopeStack.push_back(&scope);
            bool live = true;
            if (runningParser)
                runFunction(function, &scope, live);
            else
                treeEvaluator->runFunction(function, &scope);
        }
        if (ret->target == placeholder)
            ret->rebind(new CScriptVar());
        result.reset(new CScriptVarRef(ret->target));
    });
    return *result;
}

CScriptVarRef CScriptEngine::evalExpressions(const std::string& code)
{
    if (!runningParser)
        return treeEvaluator->evalExpressions(code);
    SafePoint end;
    std::unique_ptr<CScriptVarRef> result;
    runWithinMemoryLimit(*this, [&] {
        RunState run(this, code);
        TempRef v;
        try {
            bool live = true;
            do {
                v.reset(parseAssignment(live));
                if (tokenizer->tokenKind != TOK_END)
                    tokenizer->expect(';');
            } while (tokenizer->tokenKind != TOK_END);
        } catch (CScriptException* e) {
            throw wrapError(e);
        }
        result.reset(new CScriptVarRef(v->target, v->entryName));
    });
    return *result;
}

void CScriptEngine::addNative(const std::string& descriptor, NativeFunction fn, void* userdata)
{
    TokenizerSwap swap(this, new CScriptTokenizer(descriptor));
    CScriptVar* base = globalObject;
    tokenizer->expect(TOK_KW_FUNCTION);
    std::string name = tokenizer->tokenText;
    tokenizer->expect(TOK_IDENT);
    while (tokenizer->tokenKind == '.') {
        tokenizer->expect('.');
        CScriptVarRef* entry = base->lookupChild(name);
        if (!entry)
            entry = base->appendChild(name, new CScriptVar("", VK_OBJECT));
        base = entry->target;
        name = tokenizer->tokenText;
        tokenizer->expect(TOK_IDENT);
    }
    CScriptVar* function = new CScriptVar("", VK_FUNCTION | VK_NATIVE);
    TempRef hold(new CScriptVarRef(function));
    function->nativeFn = fn;
    function->nativeData = userdata;
    parseParameterList(function);
    base->appendChild(name, function);
}

void CScriptEngine::parseStatement(bool& live)
{
    if (live || !jumpSkippedStatements)
        parseStatementHere(live);
    else
        skipStatement(live);
}

// A statement that is only parsed reads the same tokens the same way every
// time, so its end is remembered the first time and jumped to afterwards:
// unless a function literal in it prints or makes something, it reaches
// the token just before the range's end (which may read differently in
// another range over the same tokens), or the nesting it needs would now
// pass the limit.
void CScriptEngine::skipStatement(bool& live)
{
    CScriptTokenizer* t = tokenizer;
    const TokenList& list = *t->tokenList();
    size_t start = t->tokenIndex();
    if (start < t->endIndex() && start < list.skipped.size()) {
        const TokenList::SkippedStatement& known = list.skipped[start];
        if (known.endIndex > 0 && static_cast<size_t>(known.endIndex) < t->endIndex() &&
            nestingDepth + known.nesting <= MAX_NESTING_DEPTH) {
            t->jumpTo(known.endIndex);
            return;
        }
    }
    int startDepth = nestingDepth;
    int outerPeak = nestingPeak;
    bool outerSaw = sawFunctionLiteral;
    nestingPeak = nestingDepth;
    sawFunctionLiteral = false;
    parseStatementHere(live);
    size_t end = t->tokenIndex();
    if (tokenizer == t && !sawFunctionLiteral && start < end && end < t->endIndex()) {
        if (list.skipped.size() < list.tokens.size())
            list.skipped.resize(list.tokens.size());
        list.skipped[start].endIndex = static_cast<int>(end);
        list.skipped[start].nesting = nestingPeak - startDepth;
    }
    nestingPeak = std::max(outerPeak, nestingPeak);
    sawFunctionLiteral = sawFunctionLiteral || outerSaw;
}

// statement := expression ';' | block | ';' | var | if | while | for | return | function
void CScriptEngine::parseStatementHere(bool& live)
{
    NestingGuard nesting(nestingDepth, MAX_NESTING_DEPTH, "Too much nesting", &nestingPeak);
    HeldTemporariesScope held(this);
    if (statementBudget == 0)
        throw new CScriptException("Too much work");
    if (scriptmemory::isExhausted()) {
        scriptmemory::markExhausted();
        throw new CScriptException(OutOfMemory);
    }
    if (statementBudget > 0)
        statementBudget--;
    switch (tokenizer->tokenKind) {
    case TOK_IDENT:
    case TOK_INT:
    case TOK_FLOAT:
    case TOK_STRING:
    case '-': {
        TempRef e(parseAssignment(live));
        tokenizer->expect(';');
        break;
    }
    case '{':
        parseBlock(live);
        break;
    case ';':
        tokenizer->expect(';');
        break;
    case TOK_KW_VAR:
        parseVar(live);
        break;
    case TOK_KW_IF:
        parseIf(live);
        break;
    case TOK_KW_WHILE:
        parseWhile(live);
        break;
    case TOK_KW_FOR:
        parseFor(live);
        break;
    case TOK_KW_RETURN:
        parseReturn(live);
        break;
    case TOK_KW_FUNCTION:
        parseFunctionDeclaration(live);
        break;
    default:
        // Nothing else starts a statement: '(', '!', 'break', 'do' and the
        // like are syntax errors, and the end of the text ends quietly.
        tokenizer->expect(TOK_END);
        break;
    }
    if (__builtin_expect(collectEveryStatement, false))
        CycleCollector::forThisThread().collectNow();  // what the statement held is freed by the next one
}

// block := '{' { statement } '}'
void CScriptEngine::parseBlock(bool& live)
{
    tokenizer->expect('{');
    if (live) {
        while (tokenizer->tokenKind != TOK_END && tokenizer->tokenKind != '}')
            parseStatement(live);
        tokenizer->expect('}');
        return;
    }
    // Skipped by counting braces; braces inside strings are string tokens.
    int depth = 1;
    while (tokenizer->tokenKind != TOK_END && depth > 0) {
        int kind = tokenizer->tokenKind;
        if (kind == '{')
            depth++;
        if (kind == '}')
            depth--;
        tokenizer->expect(kind);
    }
}

// var := 'var' ID { '.' ID } [ '=' assignment ] ';'
void CScriptEngine::parseVar(bool& live)
{
    tokenizer->expect(TOK_KW_VAR);
    CScriptVarRef* e = nullptr;
    TempRef detached;  // owns e when it is no member of anything
    if (live)
        e = scopeStack.back()->lookupOrAddChild(tokenizer->tokenText);
    tokenizer->expect(TOK_IDENT);
    while (tokenizer->tokenKind == '.') {
        tokenizer->expect('.');
        if (live) {
            CScriptVar* object = e->target;
            heldTemporaries.push_back(object->incRef());  // keeps e alive through the right side
            e = memberForWrite(object, tokenizer->tokenText);
            detached.reset(e);
        }
        tokenizer->expect(TOK_IDENT);
    }
    if (tokenizer->tokenKind == '=') {
        tokenizer->expect('=');
        TempRef r(parseAssignment(live));
        if (live)
            e->rebindTo(r.get());
    }
    tokenizer->expect(';');
}

// if := 'if' '(' assignment ')' statement [ 'else' statement ]
void CScriptEngine::parseIf(bool& live)
{
    tokenizer->expect(TOK_KW_IF);
    tokenizer->expect('(');
    bool cond;
    {
        TempRef test(parseAssignment(live));
        tokenizer->expect(')');
        cond = live && test->target->getInt() != 0;
    }
    bool skip = false;
    parseStatement(cond ? live : skip);
    if (tokenizer->tokenKind == TOK_KW_ELSE) {
        tokenizer->expect(TOK_KW_ELSE);
        parseStatement(cond ? skip : live);
    }
}

bool CScriptEngine::evaluateCondition(bool& live)
{
    HeldTemporariesScope held(this);
    TempRef test(parseAssignment(live));
    return live && test->target->getInt() != 0;
}

void CScriptEngine::evaluateDiscarded(bool& live)
{
    HeldTemporariesScope held(this);
    TempRef discarded(parseAssignment(live));
}

// while := 'while' '(' assignment ')' statement
void CScriptEngine::parseWhile(bool& live)
{
    tokenizer->expect(TOK_KW_WHILE);
    tokenizer->expect('(');
    LoopTokenizers loop(this);
    int condStart = tokenizer->startPos;
    bool cond = evaluateCondition(live);
    CScriptTokenizer* condTok = loop.adopt(tokenizer->subTokenizer(condStart));
    tokenizer->expect(')');
    int bodyStart = tokenizer->startPos;
    bool skip = false;
    parseStatement(cond ? live : skip);
    CScriptTokenizer* bodyTok = loop.adopt(tokenizer->subTokenizer(bodyStart));
    // The limit counts condition tests, so the error comes even when the
    // 8192nd test fails.
    int rounds = loopRoundLimit;
    while (cond) {
        if (rounds-- <= 0)
            break;
        loop.makeCurrent(condTok);
        cond = evaluateCondition(live);
        if (!cond)
            break;
        loop.makeCurrent(bodyTok);
        parseStatement(live);
    }
    loop.restore();
    if (rounds <= 0)
        raiseLoopError("WHILE");
}

// for := 'for' '(' statement assignment ';' assignment ')' statement
void CScriptEngine::parseFor(bool& live)
{
    tokenizer->expect(TOK_KW_FOR);
    tokenizer->expect('(');
    parseStatement(live);
    LoopTokenizers loop(this);
    int condStart = tokenizer->startPos;
    bool cond = evaluateCondition(live);
    CScriptTokenizer* condTok = loop.adopt(tokenizer->subTokenizer(condStart));
    tokenizer->expect(';');
    int iterStart = tokenizer->startPos;
    bool notLive = false;
    evaluateDiscarded(notLive);
    CScriptTokenizer* iterTok = loop.adopt(tokenizer->subTokenizer(iterStart));
    tokenizer->expect(')');
    int bodyStart = tokenizer->startPos;
    bool skip = false;
    parseStatement(cond ? live : skip);
    CScriptTokenizer* bodyTok = loop.adopt(tokenizer->subTokenizer(bodyStart));
    if (cond) {
        loop.makeCurrent(iterTok);
        evaluateDiscarded(live);
    }
    int rounds = loopRoundLimit;
    while (live && cond) {
        if (rounds-- <= 0)
            break;
        loop.makeCurrent(condTok);
        cond = evaluateCondition(live);
        if (!live)
            break;
        if (cond) {
            loop.makeCurrent(bodyTok);
            parseStatement(live);
        }
        if (!live)
            break;
        if (cond) {
            loop.makeCurrent(iterTok);
            evaluateDiscarded(live);
        }
    }
    loop.restore();
    if (rounds <= 0)
        raiseLoopError("FOR");
}

void CScriptEngine::raiseLoopError(const char* loopName)
{
    std::string report;
    globalObject->printTree("", "", report);
    writeOutput(report);
    writeOutput(std::string(loopName) + " Loop exceeded " + std::to_string(loopRoundLimit) + " iterations at "
                + tokenizer->describePosition(-1) + "\n");
    throw new CScriptException("LOOP_ERROR");
}

// return := 'return' [ assignment ] ';'
void CScriptEngine::parseReturn(bool& live)
{
    tokenizer->expect(TOK_KW_RETURN);
    TempRef r;
    if (tokenizer->tokenKind != ';')
        r.reset(parseAssignment(live));
    if (live) {
        static const std::string returnName = "return";
        static const uint64_t returnBit = CScriptVar::nameBit(returnName);
        CScriptVarRef* ret = scopeStack.back()->lookupChild(returnName, returnBit);
        if (ret)
            ret->rebindTo(r.get());
        else
            writeOutput("RETURN statement, but not in a function.\n");
        live = false;  // the rest of the body, or of the top-level text, is only parsed
    }
    r.reset(nullptr);
    tokenizer->expect(';');
}

// declaration := function   (named, bound in the innermost scope)
void CScriptEngine::parseFunctionDeclaration(bool& live)
{
    TempRef f(parseFunctionLiteral());
    if (!live)
        return;
    if (f->entryName.empty())
        writeOutput("Functions defined at statement-level are meant to have a name\n");
    else
        scopeStack.back()->setChild(f->entryName, f->target);
}

} // namespace veltscript
