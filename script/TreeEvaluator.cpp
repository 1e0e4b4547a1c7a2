// The statements and expressions of a parsed tree, run the way the running
// parser runs them: the same entries (tree members or temporaries), the same
// order of effects, the same nesting counted at the same places and errors
// reported where its tokenizer would stand.
#include "script/TreeEvaluator.h"

#include <algorithm>
#include <memory>

#include "script/CycleCollector.h"
#include "script/EntryOperations.h"
#include "script/ParseGuards.h"
#include "script/RunGuards.h"
#include "script/ScriptMemory.h"

namespace veltscript {

namespace {

const std::string returnName = "return";
const std::string thisName = "this";

constexpr int MAX_EVALUATION_DEPTH = 3000;

class DepthCount {
public:
    explicit DepthCount(int& depth) : depth(depth)
    {
        if (++depth > MAX_EVALUATION_DEPTH) {
            depth--;
            throw TreeUnsupported{"expressions nested deeper than the evaluator recurses"};
        }
    }
    ~DepthCount() { depth--; }
    DepthCount(const DepthCount&) = delete;
    DepthCount& operator=(const DepthCount&) = delete;

private:
    int& depth;
};

} // namespace

// Makes another unit current (a function body) and puts back the caller's,
// with the position its tokenizer had after the call's ')'.
class TreeEvaluator::UnitSwitch {
public:
    UnitSwitch(TreeEvaluator& evaluator, const TreeUnit& body, int resumeAt)
        : evaluator(evaluator), saved(evaluator.unit), savedReplay(evaluator.replayStart), resumeAt(resumeAt)
    {
        evaluator.unit = &body;
        evaluator.replayStart = -1;
        evaluator.cursor = 0;
    }
    ~UnitSwitch()
    {
        evaluator.unit = saved;
        evaluator.replayStart = savedReplay;
        evaluator.cursor = resumeAt;
    }
    UnitSwitch(const UnitSwitch&) = delete;
    UnitSwitch& operator=(const UnitSwitch&) = delete;

private:
    TreeEvaluator& evaluator;
    const TreeUnit* saved;
    int savedReplay;
    int resumeAt;
};

// The frame of a call while its body runs.
class TreeEvaluator::FrameSwitch {
public:
    FrameSwitch(Frame& current, Frame next) : current(current), saved(current) { current = next; }
    ~FrameSwitch() { current = saved; }
    FrameSwitch(const FrameSwitch&) = delete;
    FrameSwitch& operator=(const FrameSwitch&) = delete;

private:
    Frame& current;
    Frame saved;
};

// A loop's part read again from its own range.
class TreeEvaluator::Replay {
public:
    Replay(TreeEvaluator& evaluator, const Node& part) : evaluator(evaluator), saved(evaluator.replayStart)
    {
        evaluator.replayStart = part.pos;
        evaluator.cursor = 0;
    }
    ~Replay() { evaluator.replayStart = saved; }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

private:
    TreeEvaluator& evaluator;
    int saved;
};

// The position before node's first token, as the tokenizer has it then.
inline void TreeEvaluator::at(const Node& node)
{
    cursor = node.pos == replayStart ? 0 : node.prevEnd;
}

CScriptException* TreeEvaluator::wrapError(CScriptException* inner) const
{
    std::unique_ptr<CScriptException> owned(inner);
    CScriptException* wrapped =
        new CScriptException("Error " + inner->errorText + " at " + unit->positions->describePosition(cursor));
    unit->positions->findPosition(cursor, wrapped->line, wrapped->column);
    return wrapped;
}

std::string TreeEvaluator::mismatch(int got, int expected, int position) const
{
    return "Got " + CScriptTokenizer::tokenName(got) + " expected " + CScriptTokenizer::tokenName(expected) + " at " +
           unit->positions->describePosition(position) + " in '" + *unit->tokens->source + "'";
}

// Code that is only parsed has no effect but its nesting, which may pass the
// limit there, and what onlyParsedDiffers marks; neither is reproduced yet.
void TreeEvaluator::checkSkip(const Node& node) const
{
    if (engine.nestingDepth + node.skipPeak > MAX_NESTING_DEPTH)
        throw TreeUnsupported{"the nesting limit reached in code only parsed"};
    if (node.onlyParsedDiffers)
        throw TreeUnsupported{"code only parsed that would be read differently"};
}

void TreeEvaluator::execute(const std::string& code)
{
    std::unique_ptr<TreeUnit> parsed = parseUnit(code, UnitShape::Statements);
    SafePoint end;
    runWithinMemoryLimit(engine, [&] {
        CallState call(&engine);
        UnitSwitch top(*this, *parsed, 0);
        try {
            bool live = true;
            runStatements(parsed->items, live);
        } catch (CScriptException* e) {
            throw wrapError(e);
        }
    });
}

CScriptVarRef TreeEvaluator::evalExpressions(const std::string& code)
{
    std::unique_ptr<TreeUnit> parsed = parseUnit(code, UnitShape::Expressions);
    SafePoint end;
    std::unique_ptr<CScriptVarRef> result;
    runWithinMemoryLimit(engine, [&] {
        CallState call(&engine);
        UnitSwitch top(*this, *parsed, 0);
        TempRef v;
        try {
            for (const NodePtr& e : parsed->items) {
                if (e->kind == NodeKind::SyntaxError)
                    raiseSyntaxError(*e, true);
                v.reset(evalAssignment(*e));
            }
        } catch (CScriptException* e) {
            throw wrapError(e);
        }
        result.reset(new CScriptVarRef(v->target, v->entryName));
    });
    return *result;
}

// ---- statements ----

void TreeEvaluator::runStatement(const Node& s, bool& live)
{
    if (live) {
        runStatementHere(s, live);
    } else {
        checkSkip(s);
        if (s.kind == NodeKind::SyntaxError)
            raiseSyntaxError(s, false);
        if (engine.statementBudget > 0)
            engine.statementBudget--;
    }
}

// The statements of a list in turn; once one ends the run (a return), the
// rest are only parsed.
void TreeEvaluator::runStatements(const std::vector<NodePtr>& list, bool& live)
{
    size_t i = 0;
    for (; i < list.size() && live; i++)
        runStatement(*list[i], live);
    if (i < list.size())
        skipStatements(list, i);
}

// As runStatement on each statement from list[from] on with live false, a
// run of them that are only counted at once: whatever the length of a
// function body, a return at its start costs the same.
void TreeEvaluator::skipStatements(const std::vector<NodePtr>& list, size_t from)
{
    bool live = false;
    for (size_t i = from; i < list.size();) {
        const Node& s = *list[i];
        int run = s.skipRun;
        if (run == 0 || engine.nestingDepth + s.skipRunPeak > MAX_NESTING_DEPTH) {
            runStatement(s, live);  // one that fails or warns when skipped, or one of a run that does
            i++;
            continue;
        }
        if (engine.statementBudget > 0)
            engine.statementBudget = std::max(0L, engine.statementBudget - run);
        i += size_t(run);
    }
}

void TreeEvaluator::runStatementHere(const Node& s, bool& live)
{
    at(s);
    NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
    HeldTemporariesScope held(&engine);
    if (engine.statementBudget == 0)
        throw new CScriptException("Too much work");
    if (scriptmemory::isExhausted()) {
        scriptmemory::markExhausted();
        throw new CScriptException(OutOfMemory);
    }
    if (engine.statementBudget > 0)
        engine.statementBudget--;
    switch (s.kind) {
    case NodeKind::ExpressionStatement: {
        TempRef e(evalAssignment(*s.kids[0]));
        break;
    }
    case NodeKind::Block:
        runBlock(s, live);
        break;
    case NodeKind::Var:
        runVar(s);
        break;
    case NodeKind::If:
        runIf(s, live);
        break;
    case NodeKind::While:
        runWhile(s, live);
        break;
    case NodeKind::For:
        runFor(s, live);
        break;
    case NodeKind::Return:
        runReturn(s, live);
        break;
    case NodeKind::Declaration:
        runDeclaration(s);
        break;
    case NodeKind::SyntaxError:
        raiseSyntaxError(s, true);
    default:  // ';' and the end of the text
        break;
    }
    if (__builtin_expect(engine.collectEveryStatement, false))
        CycleCollector::forThisThread().collectNow();
}

// block := '{' { statement } '}'
void TreeEvaluator::runBlock(const Node& b, bool& live)
{
    runStatements(b.kids, live);
    if (b.errorExpected) {  // the text ends before the block does
        cursor = b.errorPrevEnd;
        throw new CScriptException(mismatch(b.errorGot, b.errorExpected, b.errorPos));
    }
}

// var := 'var' ID { '.' ID } [ '=' assignment ] ';'
void TreeEvaluator::runVar(const Node& s)
{
    CScriptVarRef* e = engine.scopeStack.back()->lookupOrAddChild(s.names[0]);
    TempRef detached;  // owns e when it is no member of anything
    for (size_t i = 1; i < s.names.size(); i++) {
        CScriptVar* object = e->target;
        engine.heldTemporaries.push_back(object->incRef());  // keeps e alive through the right side
        e = memberForWrite(object, s.names[i]);
        detached.reset(e);
    }
    if (!s.kids.empty()) {
        TempRef r(evalAssignment(*s.kids[0]));
        e->rebindTo(r.get());
    }
}

// if := 'if' '(' assignment ')' statement [ 'else' statement ]
void TreeEvaluator::runIf(const Node& s, bool& live)
{
    bool cond = isTrue(*s.kids[0]);
    bool skip = false;
    runStatement(*s.kids[1], cond ? live : skip);
    if (s.kids.size() > 2)
        runStatement(*s.kids[2], cond ? skip : live);
}

bool TreeEvaluator::testCondition(const Node& e, bool live)
{
    if (!live) {
        checkSkip(e);
        return false;
    }
    HeldTemporariesScope held(&engine);
    return isTrue(e);
}

// Whether a condition holds, evaluated as evalAssignment does, with the
// commonest test, two integers compared, taken at once.
bool TreeEvaluator::isTrue(const Node& e)
{
    if (e.kind == NodeKind::Binary) {
        at(e);
        NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
        int result = 0;
        if (integerResult(e, 2, result))
            return result != 0;
        TempRef test(evalValue(e));
        return test->target->getInt() != 0;
    }
    TempRef test(evalAssignment(e));
    return test->target->getInt() != 0;
}

void TreeEvaluator::discard(const Node& e, bool live)
{
    if (!live) {
        checkSkip(e);
        return;
    }
    HeldTemporariesScope held(&engine);
    TempRef discarded(evalAssignment(e));
}

// while := 'while' '(' assignment ')' statement
void TreeEvaluator::runWhile(const Node& s, bool& live)
{
    const Node& condition = *s.kids[0];
    const Node& body = *s.kids[1];
    bool cond = testCondition(condition, live);
    bool skip = false;
    runStatement(body, cond ? live : skip);
    // The limit counts condition tests, so the error comes even when the
    // last one allowed fails.
    int rounds = engine.loopRoundLimit;
    while (cond) {
        if (rounds-- <= 0)
            break;
        {
            Replay again(*this, condition);
            cond = testCondition(condition, live);
        }
        if (!cond)
            break;
        Replay again(*this, body);
        runStatement(body, live);
    }
    if (rounds <= 0)
        raiseLoopError(s, "WHILE");
}

// for := 'for' '(' statement assignment ';' assignment ')' statement
void TreeEvaluator::runFor(const Node& s, bool& live)
{
    const Node& condition = *s.kids[1];
    const Node& iteration = *s.kids[2];
    const Node& body = *s.kids[3];
    runStatement(*s.kids[0], live);
    bool cond = testCondition(condition, live);
    discard(iteration, false);
    bool skip = false;
    runStatement(body, cond ? live : skip);
    if (cond) {
        Replay again(*this, iteration);
        discard(iteration, live);
    }
    int rounds = engine.loopRoundLimit;
    while (live && cond) {
        if (rounds-- <= 0)
            break;
        {
            Replay again(*this, condition);
            cond = testCondition(condition, live);
        }
        if (cond) {
            Replay again(*this, body);
            runStatement(body, live);
        }
        if (!live)
            break;
        if (cond) {
            Replay again(*this, iteration);
            discard(iteration, live);
        }
    }
    if (rounds <= 0)
        raiseLoopError(s, "FOR");
}

void TreeEvaluator::raiseLoopError(const Node& loop, const char* loopName)
{
    cursor = loop.end;
    std::string report;
    engine.globalObject->printTree("", "", report);
    engine.writeOutput(report);
    engine.writeOutput(std::string(loopName) + " Loop exceeded " + std::to_string(engine.loopRoundLimit) +
                       " iterations at " + unit->positions->describePosition(cursor) + "\n");
    throw new CScriptException("LOOP_ERROR");
}

// return := 'return' [ assignment ] ';'
void TreeEvaluator::runReturn(const Node& s, bool& live)
{
    TempRef r;
    if (!s.kids.empty())
        r.reset(evalAssignment(*s.kids[0]));
    static const uint64_t returnBit = CScriptVar::nameBit(returnName);
    CScriptVar* scope = engine.scopeStack.back();
    if (scope == frame.scope && frame.result) {
        if (r.get() && !r->inTree)
            frame.result->reset(r.release());  // the temporary itself becomes the result
        else
            frame.result->reset(newTemporary(r.get() ? r->target : new CScriptVar()));
        live = false;
        return;
    }
    CScriptVarRef* ret = scope->lookupChild(returnName, returnBit);
    if (ret)
        ret->rebindTo(r.get());
    else
        engine.writeOutput("RETURN statement, but not in a function.\n");
    live = false;  // the rest of the body, or of the top-level text, is only parsed
}

// declaration := function   (named, bound in the innermost scope)
void TreeEvaluator::runDeclaration(const Node& s)
{
    TempRef f(makeFunction(*s.kids[0]));
    if (f->entryName.empty())
        engine.writeOutput("Functions defined at statement-level are meant to have a name\n");
    else
        engine.scopeStack.back()->setChild(f->entryName, f->target);
}

// Where the text fails to parse: what of the statement was parsed runs
// first (live), then the error comes as the running parser raises it.
void TreeEvaluator::raiseSyntaxError(const Node& s, bool live)
{
    if (!s.kids.empty() && live) {
        TempRef e(evalAssignment(*s.kids[0]));
    } else if (!live && s.errorGot == '{') {
        // Only parsed, a call takes a block after its arguments with it.
        throw TreeUnsupported{"a block after a call in code only parsed"};
    }
    cursor = s.errorPrevEnd;
    throw new CScriptException(mismatch(s.errorGot, s.errorExpected, s.errorPos));
}

// ---- expressions ----

// assignment := logic [ ('=' | '+=' | '-=') assignment ]
CScriptVarRef* TreeEvaluator::evalAssignment(const Node& e)
{
    at(e);
    NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
    if (e.kind == NodeKind::Assign)
        return evalAssign(e);
    return evalValue(e);
}

CScriptVarRef* TreeEvaluator::evalAssign(const Node& node)
{
    TempRef e(evalValue(*node.kids[0]));
    if (!e->inTree) {
        // A name no scope holds becomes a global, even inside a function.
        if (!e->entryName.empty())
            e.reset(engine.globalObject->setChild(e->entryName, e->target));
        else
            engine.writeOutput("Trying to assign to an un-named type\n");
    }
    TempRef r(evalAssignment(*node.kids[1]));
    cursor = node.end;
    int op = node.op;
    if (op == '=')
        e->rebindTo(r.get());
    else if (op != TOK_ADD_ASSIGN || !e->target->appendInPlace(r->target))
        assignResult(e.get(), r->target, op == TOK_ADD_ASSIGN ? '+' : '-');
    return e.release();
}

// Names, integers, binary operators, calls and members are most operands:
// they are taken here, in a frame that holds nothing else.
CScriptVarRef* TreeEvaluator::evalValue(const Node& e)
{
    DepthCount deeper(evaluationDepth);
    switch (e.kind) {
    case NodeKind::Integer:
    case NodeKind::Boolean:
        return newTemporary(new CScriptVar(static_cast<int>(e.number)));
    case NodeKind::Name: {
        CScriptVarRef* found = lookupName(e);
        cursor = e.end;
        return found ? found : newTemporary(new CScriptVar(), e.text);
    }
    case NodeKind::Binary:
        return evalBinary(e);
    case NodeKind::Call:
    case NodeKind::Member: {
        CScriptVar* parent = nullptr;
        return evalChain(e, parent);
    }
    default:
        return evalOtherValue(e);
    }
}

CScriptVarRef* TreeEvaluator::evalOtherValue(const Node& e)
{
    switch (e.kind) {
    case NodeKind::Real:
        return newTemporary(new CScriptVar(e.number));
    case NodeKind::String:
        return newTemporary(new CScriptVar(e.text));
    case NodeKind::Null:
        return newTemporary(new CScriptVar("", VK_NULL));
    case NodeKind::Undefined:
        return newTemporary(new CScriptVar());
    case NodeKind::Name:
    case NodeKind::Member:
    case NodeKind::Index:
    case NodeKind::Call: {
        CScriptVar* parent = nullptr;
        return evalChain(e, parent);
    }
    case NodeKind::Group:
        return evalAssignment(*e.kids[0]);
    case NodeKind::Function: {
        TempRef f(makeFunction(e));
        if (!e.label.empty())
            engine.writeOutput("Functions not defined at statement-level are not meant to have a name");
        return f.release();
    }
    case NodeKind::Object:
        return evalObject(e);
    case NodeKind::Array:
        return evalArray(e);
    case NodeKind::New:
        return evalNew(e);
    case NodeKind::Negate: {
        TempRef v(evalValue(*e.kids[0]));
        cursor = e.end;
        CScriptVar zero(0);
        storeResult(v, zero.applyOperator(v->target, '-'));
        return v.release();
    }
    case NodeKind::Not: {
        TempRef v(evalValue(*e.kids[0]));
        cursor = e.end;
        CScriptVar zero(0);
        storeResult(v, v->target->applyOperator(&zero, TOK_EQ));
        return v.release();
    }
    case NodeKind::Increment: {
        TempRef v(evalValue(*e.kids[0]));
        cursor = e.end;
        CScriptVar one(1);
        assignResult(v.get(), &one, e.op == TOK_INC ? '+' : '-');
        return v.release();
    }
    case NodeKind::Logic:
        return evalLogic(e);
    case NodeKind::Assign:
        return evalAssignment(e);
    default:
        throw TreeUnsupported{"a statement where an expression belongs"};
    }
}

// A short-circuited '&&' or '||' leaves the left operand itself as the result.
CScriptVarRef* TreeEvaluator::evalLogic(const Node& node)
{
    TempRef e(evalValue(*node.kids[0]));
    bool skip = node.op == TOK_AND_AND ? e->target->getInt() == 0 : e->target->getInt() != 0;
    if (skip) {
        checkSkip(*node.kids[1]);
        return e.release();
    }
    TempRef r(evalValue(*node.kids[1]));
    cursor = node.end;
    storeResult(e, new CScriptVar(e->target->getInt() != 0 ? 1 : 0));
    storeResult(r, new CScriptVar(r->target->getInt() != 0 ? 1 : 0));
    combine(e, r, node.op == TOK_AND_AND ? '&' : '|', true);
    return e.release();
}

namespace {

// What op makes of two integers, for the operators that cannot fail on
// them: false for the others.
bool applyToIntegers(long long x, long long y, int op, int& result)
{
    long long r;
    switch (op) {
    case '<': r = x < y; break;
    case '>': r = x > y; break;
    case TOK_LE: r = x <= y; break;
    case TOK_GE: r = x >= y; break;
    case TOK_EQ: r = x == y; break;
    case TOK_NE: r = x != y; break;
    case '+': r = x + y; break;
    case '-': r = x - y; break;
    case '*': r = x * y; break;
    case '&': r = x & y; break;
    case '|': r = x | y; break;
    case '^': r = x ^ y; break;
    default: return false;
    }
    result = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(r)));  // wrapped as the values wrap
    return true;
}

bool isIntegerOrName(const Node& e)
{
    return e.kind == NodeKind::Integer || e.kind == NodeKind::Name;
}

} // namespace

// A name as lookupInScopes finds it, the innermost scope read here first:
// in a function that is its own scope, a short list without an index, where
// its parameters and variables are.
inline CScriptVarRef* TreeEvaluator::lookupName(const Node& e)
{
    CScriptVar* innermost = engine.scopeStack.back();
    if (!innermost->childIndex && (innermost->nameMask & e.nameBit)) {
        for (CScriptVarRef* r = innermost->firstRef; r; r = r->nextRef) {
            if (r->entryName == e.text)
                return r;
        }
    }
    return engine.lookupInScopes(e.text, e.nameBit);
}

// An operand that is an integer literal or a name (isIntegerOrName) holding
// an integer: its number, read without a temporary.
bool TreeEvaluator::integerOperand(const Node& e, long long& value)
{
    if (e.kind == NodeKind::Integer) {
        value = static_cast<int>(e.number);
        return true;
    }
    CScriptVarRef* found = lookupName(e);
    if (!found || (found->target->kindFlags & VK_KIND_MASK) != VK_INTEGER)
        return false;
    value = found->target->intValue;
    return true;
}

// A binary operator on two integer operands (integerOperand), which nothing
// can make fail: its result without the operands' temporaries, which no one
// would see. levels: how much deeper than now the operands would be
// evaluated, which must stay within the evaluator's bound as they would.
bool TreeEvaluator::integerResult(const Node& node, int levels, int& result)
{
    long long x = 0;
    long long y = 0;
    if (node.kind != NodeKind::Binary || !isIntegerOrName(*node.kids[0]) || !isIntegerOrName(*node.kids[1]))
        return false;
    if (evaluationDepth + levels > MAX_EVALUATION_DEPTH)
        return false;
    if (!integerOperand(*node.kids[0], x) || !integerOperand(*node.kids[1], y))
        return false;
    if (!applyToIntegers(x, y, node.op, result))
        return false;
    cursor = node.end;
    return true;
}

CScriptVarRef* TreeEvaluator::evalBinary(const Node& node)
{
    int result = 0;
    if (integerResult(node, 1, result))
        return newTemporary(new CScriptVar(result));
    TempRef e(evalValue(*node.kids[0]));
    TempRef r(evalValue(*node.kids[1]));
    cursor = node.end;
    combine(e, r, node.op, true);
    return e.release();
}

// postfix := ID { '(' arguments ')' | '.' ID | '[' additive ']' }
// parent is the value the chain's last member or index was taken from: the
// "this" of a call.
CScriptVarRef* TreeEvaluator::evalChain(const Node& e, CScriptVar*& parent)
{
    if (e.kind == NodeKind::Name) {
        CScriptVarRef* found = lookupName(e);
        cursor = e.end;
        return found ? found : newTemporary(new CScriptVar(), e.text);
    }
    TempRef object(evalChain(*e.kids[0], parent));
    switch (e.kind) {
    case NodeKind::Member:
        return evalMember(e, object, parent);
    case NodeKind::Index:
        return evalIndex(e, object, parent);
    default: {
        CScriptVarRef* result = evalCall(e, object.get(), parent);
        return result;
    }
    }
}

CScriptVarRef* TreeEvaluator::evalMember(const Node& e, TempRef& from, CScriptVar*& parent)
{
    CScriptVar* object = from->target;
    const std::string& name = e.text;
    CScriptVar* owner = object;
    CScriptVarRef* child = object->lookupChild(name, e.nameBit);
    if (!child)
        child = engine.lookupInherited(object, name, owner);
    if (!child)
        child = memberNotFound(object, name);
    holdValue(&engine, object);
    if (owner != object)
        holdValue(&engine, owner);
    parent = object;
    cursor = e.end;
    return child;
}

CScriptVarRef* TreeEvaluator::evalIndex(const Node& e, TempRef& from, CScriptVar*& parent)
{
    const Node& indexNode = *e.kids[1];
    TempRef index;
    {
        at(indexNode);
        NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
        index.reset(evalValue(indexNode));
    }
    cursor = e.end;
    CScriptVar* object = from->target;
    CScriptVarRef* child = memberForWrite(object, index->target->getString());
    holdValue(&engine, object);
    parent = object;
    return child;
}

// call := '(' assignment { ',' assignment } ')'   (exactly one per parameter)
CScriptVarRef* TreeEvaluator::evalCall(const Node& e, CScriptVarRef* callee, CScriptVar* parent)
{
    CScriptVar* function = callee->target;
    cursor = e.kids[0]->end;
    if (!function->isFunction())
        throw new CScriptException("Expecting '" + callee->entryName + "' to be a function");
    CScriptVarRef functionHold(function);  // the arguments may rebind the callee's entry
    CScriptVar scope;  // nothing counts on it: it ends with the call
    scope.kindFlags = VK_FUNCTION;
    if (parent)
        scope.appendChild(thisName, parent);  // the scope is empty yet
    bindArguments(e, function, scope);
    cursor = e.end;
    // A native writes its result into "return" in its scope. A script
    // function can only rebind it: nothing but a return in the body could
    // find the entry by its name, so it stays out of the scope, made by the
    // return, which the frame leads to (unless a parameter of that name,
    // bound from a member of the function value, would be found first).
    CScriptVar* placeholder = engine.parseOnlyResult->target;
    bool native = function->isNative();
    TempRef ownReturn;
    CScriptVarRef* nativeReturn = native ? scope.appendChild(returnName, nullptr) : nullptr;
    Frame called{&scope, native ? nullptr : &ownReturn};
    for (CScriptVarRef* r = scope.firstRef; r && !native; r = r->nextRef) {
        if (r->entryName == returnName)
            called.result = nullptr;
    }
    FrameSwitch into(frame, called);
    {
        NestingGuard depth(engine.callDepth, engine.callDepthLimit, "Too much recursion");
        struct ScopePop {
            CScriptEngine& engine;
            uint64_t savedMask;
            ~ScopePop()
            {
                engine.scopeStack.pop_back();
                engine.middleScopesMask = savedMask;
            }
        } pop{engine, engine.middleScopesMask};
        if (engine.scopeStack.size() > 1)
            engine.middleScopesMask |= engine.scopeStack.back()->nameMask;
        engine.scopeStack.push_back(&scope);
        runFunction(function, &scope);
    }
    CScriptVarRef* result = native ? scope.releaseChild(nativeReturn) : ownReturn.release();
    if (!result)
        result = newTemporary(new CScriptVar());  // no return ran: a fresh undefined
    else if (result->target == placeholder)
        result->rebind(new CScriptVar());
    result->entryName.clear();  // the unnamed result
    return result;
}

// Exactly one argument per parameter, their number taken before the
// arguments run (those may add members to the function value). A call with
// a different number fails where the running parser finds the difference.
void TreeEvaluator::bindArguments(const Node& e, CScriptVar* function, CScriptVar& scope)
{
    size_t given = e.kids.size() - 1;
    int parameterCount = function->childCount;
    CScriptVarRef* parameter = function->firstRef;
    size_t i = 0;
    for (; int(i) < parameterCount && parameter; i++, parameter = parameter->nextRef) {
        if (i >= given) {
            cursor = e.closePrevEnd;
            NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
            throw new CScriptException(mismatch(')', TOK_END, e.closePos));
        }
        TempRef argument(evalAssignment(*e.kids[i + 1]));
        bindArgument(scope, argument, parameter->entryName);
    }
    if (i < given) {
        const Node& extra = *e.kids[i + 1];
        cursor = extra.prevEnd;
        throw new CScriptException(mismatch(extra.firstToken, ')', extra.pos));
    }
}

void TreeEvaluator::runFunction(CScriptVar* function, CScriptVar* scope)
{
    if (function->isNative()) {
        if (function->nativeFn)
            function->nativeFn(scope, function->nativeData);
        return;
    }
    int resumeAt = cursor;
    const TreeUnit& body = bodyOf(*function);
    UnitSwitch into(*this, body, resumeAt);
    bool live = true;
    runBlock(*body.items[0], live);
}

// A function's text is its body. The value keeps the tokens of the tree
// found for it, so that later calls find the tree by them instead of by the
// text: a function value's text changes only together with its tokens (a
// copy takes both), or it stops being a function.
const TreeUnit& TreeEvaluator::bodyOf(CScriptVar& function)
{
    const TokenList* cut = function.bodyTokens.get();
    if (cut && cut->source->size() == function.textValue.size()) {
        if (cut == lastBody.first)  // a recursion or a loop calls one function again and again
            return *lastBody.second;
        auto known = bodiesByTokens.find(cut);
        if (known != bodiesByTokens.end()) {
            lastBody = *known;
            return *known->second;
        }
    }
    const std::string& text = function.textValue;
    auto known = bodies.find(text);
    if (known == bodies.end()) {
        std::unique_ptr<TreeUnit> parsed = parseUnit(text, UnitShape::Body);
        known = bodies.emplace(text, std::move(parsed)).first;
        bodiesByTokens.emplace(known->second->tokens.get(), known->second.get());
    }
    function.bodyTokens = known->second->tokens;
    return *known->second;
}

// object := '{' { (STRING | ID) ':' assignment [','] } '}'
CScriptVarRef* TreeEvaluator::evalObject(const Node& e)
{
    CScriptVar* object = new CScriptVar("", VK_OBJECT);
    TempRef result(newTemporary(object));
    for (size_t i = 0; i < e.kids.size(); i++) {
        TempRef v(evalAssignment(*e.kids[i]));
        object->appendChild(e.names[i], v->target);
    }
    cursor = e.end;
    return result.release();
}

// array := '[' { assignment [','] } ']'
CScriptVarRef* TreeEvaluator::evalArray(const Node& e)
{
    CScriptVar* array = new CScriptVar("", VK_ARRAY);
    TempRef result(newTemporary(array));
    for (size_t i = 0; i < e.kids.size(); i++) {
        TempRef v(evalAssignment(*e.kids[i]));
        array->appendChild(std::to_string(i), v->target);
    }
    cursor = e.end;
    return result.release();
}

// new := 'new' ID [ '(' ')' ]
CScriptVarRef* TreeEvaluator::evalNew(const Node& e)
{
    TempRef result;
    CScriptVarRef* classEntry = engine.lookupInScopes(e.text);
    if (classEntry) {
        // No constructor runs: the new object only inherits through "prototype".
        CScriptVar* object = new CScriptVar("", VK_OBJECT);
        result.reset(newTemporary(object));
        object->appendChild("prototype", classEntry->target);
    } else {
        engine.writeOutput(e.text + " is not a valid class name");
    }
    if (!result.get())
        result.reset(newTemporary(new CScriptVar()));
    cursor = e.end;
    return result.release();
}

// function := 'function' [ID] parameters block
CScriptVarRef* TreeEvaluator::makeFunction(const Node& e)
{
    CScriptVar* function = new CScriptVar("", VK_FUNCTION);
    TempRef result(newTemporary(function, e.label));
    for (const std::string& parameter : e.names)
        function->setChild(parameter, nullptr);  // a repeated name stays one parameter
    function->textValue = e.text;
    cursor = e.end;
    return result.release();
}

} // namespace veltscript
