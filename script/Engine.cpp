// The interpreter object: construction, the three public operations and the
// statement grammar with its loops.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "script/ParseGuards.h"
#include "script/ScriptMemory.h"
#include "script/Tokenizer.h"
#include "script/VeltScript.h"

namespace {

// Saves what a run replaces and puts it back on every way out, so that a
// native may run script text while a script is running.
class RunState {
public:
    explicit RunState(CScriptEngine* engine, const std::string& code)
        : engine(engine), savedScopes(engine->scopeStack), savedMask(engine->middleScopesMask), held(engine),
          stranded(engine), swap(engine, new CScriptTokenizer(code))
    {
        engine->scopeStack.clear();
        engine->scopeStack.push_back(engine->globalObject);
        engine->middleScopesMask = 0;
    }
    ~RunState()
    {
        engine->scopeStack = savedScopes;
        engine->middleScopesMask = savedMask;
    }
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

private:
    CScriptEngine* engine;
    std::vector<CScriptVar*> savedScopes;
    uint64_t savedMask;
    HeldTemporariesScope held;
    StrandedTokenizersScope stranded;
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
}

CScriptEngine::~CScriptEngine()
{
    scopeStack.clear();
    stringProto->decRef();
    arrayProto->decRef();
    objectProto->decRef();
    globalObject->decRef();
    delete parseOnlyResult;
}

CScriptVar* CScriptEngine::getGlobalObject()
{
    return globalObject;
}

std::string CScriptEngine::wrapError(const std::string& inner)
{
    return "Error " + inner + " at " + tokenizer->describePosition(-1);
}

namespace {

const char* const OutOfMemory = "Out of memory";

// A run counted against the engine's memory limit. When it ends in "Out of
// memory", what it built goes once the error has left the outermost run,
// with every temporary of it released; the system running out before the
// limit ends the same way.
template <class Body>
void runWithinMemoryLimit(CScriptEngine& engine, Body body)
{
    scriptmemory::Run counted(engine.memoryLimit);
    try {
        body();
    } catch (CScriptException*) {
        if (counted.isOutermost() && scriptmemory::wasExhausted())
            counted.freeWhatItBuilt(engine);
        throw;
    } catch (const std::bad_alloc&) {
        scriptmemory::markExhausted();
        if (counted.isOutermost())
            counted.freeWhatItBuilt(engine);
        throw new CScriptException("Error " + std::string(OutOfMemory));
    }
}

} // namespace

void CScriptEngine::execute(const std::string& code)
{
    runWithinMemoryLimit(*this, [&] {
        RunState run(this, code);
        try {
            bool live = true;
            while (tokenizer->tokenKind != TOK_END)
                parseStatement(live);
        } catch (CScriptException* e) {
            std::string text = wrapError(e->errorText);
            delete e;
            throw new CScriptException(text);
        }
    });
}

void CScriptEngine::setMemoryLimit(size_t bytes) { memoryLimit = bytes; }

CScriptVarRef CScriptEngine::evalExpressions(const std::string& code)
{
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
            std::string text = wrapError(e->errorText);
            delete e;
            throw new CScriptException(text);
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
    int rounds = MAX_LOOP_ROUNDS;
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
    int rounds = MAX_LOOP_ROUNDS;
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
    globalObject->printTree("", "");
    std::printf("%s Loop exceeded %d iterations at %s\n", loopName, MAX_LOOP_ROUNDS,
                tokenizer->describePosition(-1).c_str());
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
            std::fputs("RETURN statement, but not in a function.\n", stdout);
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
        std::fputs("Functions defined at statement-level are meant to have a name\n", stdout);
    else
        scopeStack.back()->setChild(f->entryName, f->target);
}
