// The statements and expressions of a parsed tree, run the way the running
// parser runs them: the same entries (tree members or temporaries), the same
// order of effects, the same nesting counted at the same places and errors
// reported where its tokenizer would stand.
#include "script/TreeEvaluator.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "script/CycleCollector.h"
#include "script/EntryOperations.h"
#include "script/ParseGuards.h"
#include "script/RegExpLibrary.h"
#include "script/RunGuards.h"
#include "script/ArrayLibrary.h"
#include "script/ScopePool.h"
#include "script/ScriptMemory.h"

namespace veltscript {

namespace {

const std::string returnName = "return";
const uint64_t returnBit = CScriptVar::nameBit(returnName);
const char* const namedLiteralWarning = "Functions not defined at statement-level are not meant to have a name";
const std::string thisName = "this";
const std::string argumentsName = "arguments";

// The nodes down a tree's left edge while they belong to a chain: an
// operator or postfix chain is as deep in the tree as it is long, so it is
// walked in a loop, as the grammar reads it, rather than by recursion.
class LeftEdge {
public:
    template <class InChain>
    LeftEdge(const Node& top, InChain inChain)
    {
        for (const Node* n = &top; inChain(*n); n = n->kids[0].get())
            push(n);
    }
    size_t size() const { return count; }
    // From the innermost (0) out.
    const Node& step(size_t i) const { return *at(count - 1 - i); }
    const Node& innermost() const { return *at(count - 1); }

private:
    static constexpr size_t Inline = 32;
    const Node* first[Inline];
    std::unique_ptr<std::vector<const Node*>> more;  // made for long chains only
    size_t count = 0;

    void push(const Node* n)
    {
        if (count < Inline) {
            first[count] = n;
        } else {
            if (!more)
                more.reset(new std::vector<const Node*>());
            more->push_back(n);
        }
        count++;
    }
    const Node* at(size_t i) const { return i < Inline ? first[i] : (*more)[i - Inline]; }
};

bool isOperatorStep(const Node& n)
{
    return n.kind == NodeKind::Binary || n.kind == NodeKind::Logic || n.kind == NodeKind::Increment;
}

bool isPostfixStep(const Node& n)
{
    return n.kind == NodeKind::Member || n.kind == NodeKind::Index || n.kind == NodeKind::Call;
}

bool isChainStep(const Node& n)
{
    return isOperatorStep(n) || isPostfixStep(n);
}

} // namespace

// Makes another unit current (a function body) and puts back the caller's,
// with the position its tokenizer had after the call's ')'.
class TreeEvaluator::UnitSwitch {
public:
    UnitSwitch(TreeEvaluator& evaluator, const TreeUnit& body, int resumeAt)
        : evaluator(evaluator), saved(evaluator.unit), savedReplay(evaluator.replayStart),
          savedReplayEnd(evaluator.replayEnd), resumeAt(resumeAt), savedEndRead(evaluator.endRead)
    {
        evaluator.unit = &body;
        evaluator.replayStart = -1;
        evaluator.replayEnd = -1;
        evaluator.cursor = 0;
        evaluator.endRead = false;
    }
    ~UnitSwitch()
    {
        evaluator.unit = saved;
        evaluator.replayStart = savedReplay;
        evaluator.replayEnd = savedReplayEnd;
        evaluator.cursor = resumeAt;
        evaluator.endRead = savedEndRead;
    }
    UnitSwitch(const UnitSwitch&) = delete;
    UnitSwitch& operator=(const UnitSwitch&) = delete;

private:
    TreeEvaluator& evaluator;
    const TreeUnit* saved;
    int savedReplay;
    int savedReplayEnd;
    int resumeAt;
    bool savedEndRead;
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

// The error a broken node ends in: its last kid, down to the SyntaxError.
const Node& TreeEvaluator::errorOf(const Node& node)
{
    const Node* n = &node;
    while (n->kind != NodeKind::SyntaxError)
        n = n->kids.back().get();
    return *n;
}

void TreeEvaluator::raise(const Node& error)
{
    if (error.nestingLimit) {
        at(error);
        throw new CScriptException("Too much nesting");
    }
    cursor = error.errorPrevEnd;
    throw new CScriptException(mismatch(error.errorGot, error.errorExpected, error.errorPos));
}

// A run stops right after a call that a block follows: the level that
// expected something else there fails. What it got is dropped.
void TreeEvaluator::raiseAtBlock(const StopAtBlock& stop, int expected)
{
    pending.reset(nullptr);
    cursor = stop.call->end;
    throw new CScriptException(mismatch('{', expected, stop.call->blockPos));
}

// Code only parsed runs nothing, but the grammar still counts its nesting,
// warns about named function literals in expressions and meets its syntax
// errors, in the order of the text. Most code does none of it.
void TreeEvaluator::skipOver(const Node& node)
{
    if (node.readsEnd)
        endRead = true;
    if (!node.broken && !node.skipEffects && engine.nestingDepth + node.skipPeak <= MAX_NESTING_DEPTH)
        return;
    skipWalk(node, engine.nestingDepth, false);
}

void TreeEvaluator::skipWalk(const Node& node, int depth, bool declared)
{
    if (node.guarded) {
        if (depth >= MAX_NESTING_DEPTH) {
            at(node);
            throw new CScriptException("Too much nesting");
        }
        depth++;
    }
    switch (node.kind) {
    case NodeKind::Block:
        return;  // counted through by its braces
    case NodeKind::SyntaxError:
        raise(node);
    case NodeKind::Function:
        if (node.broken)
            raise(errorOf(node));
        if (!declared && !node.label.empty())
            engine.writeOutput(namedLiteralWarning);
        return;
    default:
        break;
    }
    if (isChainStep(node)) {
        // Only the top of a chain counts nesting: the steps below it come
        // from the loop of one grammar level.
        LeftEdge chain(node, isChainStep);
        skipWalk(*chain.innermost().kids[0], depth, false);
        for (size_t i = 0; i < chain.size(); i++) {
            const std::vector<NodePtr>& kids = chain.step(i).kids;
            for (size_t k = 1; k < kids.size(); k++)
                skipWalk(*kids[k], depth, false);
        }
        return;
    }
    for (const NodePtr& kid : node.kids)
        skipWalk(*kid, depth, node.kind == NodeKind::Declaration);
}

void TreeEvaluator::execute(const std::string& code)
{
    std::unique_ptr<TreeUnit> parsed = parseUnit(code, UnitShape::Statements);
    SafePoint end;
    runWithinMemoryLimit(engine, [&] {
        CallState call(&engine);
        UnitSwitch top(*this, *parsed, cursor);  // a run inside a native leaves the caller where it was
        try {
            bool live = true;
            runStatements(parsed->items, live);
            if (throwing())
                throw uncaughtError();
        } catch (CScriptException* e) {
            thrown.reset(nullptr);
            jump = Jump::None;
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
        UnitSwitch top(*this, *parsed, cursor);  // a run inside a native leaves the caller where it was
        TempRef v;
        try {
            for (const NodePtr& e : parsed->items) {
                if (e->isTokenError())
                    raise(*e);  // the ';' expected after the one before
                try {
                    v.reset(evalAssignment(*e));
                } catch (const StopAtBlock& stop) {
                    raiseAtBlock(stop, ';');
                }
                if (throwing())
                    break;
            }
            if (throwing())
                throw uncaughtError();
        } catch (CScriptException* e) {
            thrown.reset(nullptr);
            jump = Jump::None;
            throw wrapError(e);
        }
        result.reset(new CScriptVarRef(v->target, v->entryName));
    });
    return *result;
}

// ---- statements ----

inline void TreeEvaluator::runStatement(const Node& s, bool& live)
{
    if (live) {
        runStatementHere(s, live);
    } else {
        skipOver(s);
        if (engine.statementBudget > 0)
            engine.statementBudget--;
    }
}

// The statements of a list in turn; once one ends the run (a return), the
// rest are only parsed. Inlined in both callers: every block and body runs
// through here.
__attribute__((always_inline)) inline void TreeEvaluator::runListFrom(const std::vector<NodePtr>& list, size_t from,
                                                                      bool& live)
{
    size_t i = from;
    for (; i < list.size() && live; i++)
        runStatementHere(*list[i], live);
    if (i < list.size())
        skipStatements(list, i);
}

void TreeEvaluator::runStatements(const std::vector<NodePtr>& list, bool& live)
{
    runListFrom(list, 0, live);
}

void TreeEvaluator::runStatementsFrom(const std::vector<NodePtr>& list, size_t from, bool& live)
{
    runListFrom(list, from, live);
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
    case NodeKind::ExpressionStatement:
        try {
            TempRef e(evalAssignment(*s.kids[0]));
        } catch (const StopAtBlock& stop) {
            raiseAtBlock(stop, ';');
        }
        if (s.broken)
            raise(*s.kids.back());  // the ';' it expected
        break;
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
    case NodeKind::VarList:
        for (const NodePtr& item : s.kids) {
            if (item->kind != NodeKind::Var)
                raise(*item);  // the ';' or the name expected
            runVar(*item);
        }
        break;
    case NodeKind::DoWhile:
    case NodeKind::ForIn:
    case NodeKind::Switch:
    case NodeKind::Try:
    case NodeKind::Throw:
    case NodeKind::Break:
    case NodeKind::Continue:
    case NodeKind::Labelled:
        runControl(s, live);
        break;
    case NodeKind::SyntaxError:
        raise(s);
    case NodeKind::End:
        endRead = true;
        break;
    default:  // ';'
        break;
    }
    if (throwing())
        live = false;  // a call in it threw
    if (__builtin_expect(engine.collectEveryStatement, false))
        CycleCollector::forThisThread().collectNow();
}

// block := '{' { statement } '}'
__attribute__((always_inline)) inline void TreeEvaluator::runBlock(const Node& b, bool& live)
{
    runStatements(b.kids, live);
    if (b.errorExpected) {  // the text ends before the block does
        cursor = endRead ? b.errorPrevEnd : b.unreadEnd;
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
    if (!s.kids.empty() && !s.kids[0]->isTokenError()) {
        TempRef r;
        try {
            r.reset(evalAssignment(*s.kids[0]));
        } catch (const StopAtBlock& stop) {
            e->rebindTo(pending.get());
            raiseAtBlock(stop, ';');
        }
        if (throwing())
            return;
        e->rebindTo(r.get());
    }
    if (s.broken)
        raise(*s.kids.back());
}

// if := 'if' '(' assignment ')' statement [ 'else' statement ]
void TreeEvaluator::runIf(const Node& s, bool& live)
{
    raiseBefore(s, 0);  // '('
    bool cond = false;
    try {
        cond = isTrue(*s.kids[0]);
    } catch (const StopAtBlock& stop) {
        raiseAtBlock(stop, ')');
    }
    raiseBefore(s, 1);  // ')'
    if (throwing())
        return;
    bool skip = false;
    runStatement(*s.kids[1], cond ? live : skip);
    if (s.kids.size() > 2)
        runStatement(*s.kids[2], cond ? skip : live);
}

// A broken statement whose part at index stands for the token expected
// before that part fails there.
void TreeEvaluator::raiseBefore(const Node& s, size_t index)
{
    if (s.broken && index < s.kids.size() && s.kids[index]->isTokenError())
        raise(*s.kids[index]);
}

// A condition's first test is followed by the token expected after it; a
// test again reads its own range, where nothing follows.
bool TreeEvaluator::testCondition(const Node& e, bool live, int expectedAfter)
{
    if (!live) {
        skipOver(e);
        return false;
    }
    HeldTemporariesScope held(&engine);
    try {
        return isTrue(e);
    } catch (const StopAtBlock& stop) {
        raiseAtBlock(stop, expectedAfter);
    }
}

// Whether a condition holds, evaluated as evalAssignment does, with the
// commonest test, two integers compared, taken at once.
__attribute__((always_inline)) inline bool TreeEvaluator::isTrue(const Node& e)
{
    if (e.kind == NodeKind::Binary) {
        at(e);
        NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
        int result = 0;
        if (integerResult(e, result))
            return result != 0;
        TempRef test(evalValue(e));
        return test->target->getInt() != 0;
    }
    TempRef test(evalAssignment(e));
    return test->target->getInt() != 0;
}

// The iteration of a for loop: only parsed the first time, where the ')'
// after it is checked; run from its own range after that, where a call
// that a block follows simply ends it.
void TreeEvaluator::discard(const Node& e, bool live)
{
    if (!live) {
        skipOver(e);
        return;
    }
    HeldTemporariesScope held(&engine);
    try {
        TempRef discarded(evalAssignment(e));
    } catch (const StopAtBlock&) {
        pending.reset(nullptr);
    }
}

// while := 'while' '(' assignment ')' statement
void TreeEvaluator::runWhile(const Node& s, bool& live)
{
    raiseBefore(s, 0);  // '('
    const Node& condition = *s.kids[0];
    bool cond = testCondition(condition, live, ')');
    raiseBefore(s, 1);  // ')'
    const Node& body = *s.kids[1];
    bool skip = false;
    runStatement(body, cond ? live : skip);
    bool left = cond && !landJump(s, live);  // by a break
    // The limit counts condition tests, so the error comes even when the
    // last one allowed fails.
    int rounds = engine.loopRoundLimit;
    while (cond && !left) {
        if (rounds-- <= 0)
            break;
        {
            Replay again(*this, condition);
            cond = testCondition(condition, live, ')');
        }
        if (!cond || throwing())
            break;
        Replay again(*this, body);
        runStatement(body, live);
        left = !landJump(s, live);
    }
    if (rounds <= 0 && !left)
        raiseLoopError(s, "WHILE");
}

// for := 'for' '(' statement assignment ';' assignment ')' statement
void TreeEvaluator::runFor(const Node& s, bool& live)
{
    raiseBefore(s, 0);  // '('
    runStatement(*s.kids[0], live);
    const Node& condition = *s.kids[1];
    bool cond = testCondition(condition, live, ';');
    raiseBefore(s, 2);  // ';'
    const Node& iteration = *s.kids[2];
    discard(iteration, false);
    raiseBefore(s, 3);  // ')'
    const Node& body = *s.kids[3];
    bool skip = false;
    runStatement(body, cond ? live : skip);
    bool left = cond && !landJump(s, live);  // by a break
    if (cond && !left) {
        Replay again(*this, iteration);
        discard(iteration, live);
        left = throwing();
    }
    int rounds = engine.loopRoundLimit;
    while (live && cond && !left) {
        if (rounds-- <= 0)
            break;
        {
            Replay again(*this, condition);
            cond = testCondition(condition, live, ';');
        }
        if (cond) {
            Replay again(*this, body);
            runStatement(body, live);
            left = !landJump(s, live);
        }
        if (!live || left || throwing())
            break;
        if (cond) {
            Replay again(*this, iteration);
            discard(iteration, live);
        }
        if (throwing())
            break;
    }
    if (rounds <= 0 && !left)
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
    if (!s.kids.empty() && !s.kids[0]->isTokenError()) {
        try {
            r.reset(evalAssignment(*s.kids[0]));
        } catch (const StopAtBlock& stop) {
            r.reset(pending.release());
            returnValue(r, live);
            raiseAtBlock(stop, ';');
        }
    }
    if (throwing()) {
        live = false;
        return;
    }
    returnValue(r, live);
    if (s.broken)
        raise(*s.kids.back());  // the ';' expected
}

void TreeEvaluator::returnValue(TempRef& r, bool& live)
{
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
    if (s.broken)
        raise(errorOf(s));
    TempRef f(makeFunction(*s.kids[0]));
    if (f->entryName.empty())
        engine.writeOutput("Functions defined at statement-level are meant to have a name\n");
    else
        engine.scopeStack.back()->setChild(f->entryName, f->target);
}

// ---- expressions ----

// assignment := logic [ ('=' | '+=' | '-=') assignment ]
__attribute__((always_inline)) inline CScriptVarRef* TreeEvaluator::evalAssignment(const Node& e)
{
    at(e);
    NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
    if (e.kind == NodeKind::Assign)
        return evalAssign(e);
    return evalValue(e);
}

CScriptVarRef* TreeEvaluator::evalAssign(const Node& node)
{
    const Node& target = *node.kids[0];
    CScriptVar* parent = nullptr;
    TempRef e(target.kind == NodeKind::Member ? evalChain(target, parent) : evalValue(target));
    if (throwing())
        return e.release();
    if (parent && target.kind == NodeKind::Member && libraryMemberAssigned(target, parent, e))
        return assignArrayLength(node, parent, e);
    if (!e->inTree) {
        // A name no scope holds becomes a global, even inside a function.
        if (!e->entryName.empty())
            e.reset(engine.globalObject->setChild(e->entryName, e->target));
        else
            engine.writeOutput("Trying to assign to an un-named type\n");
    }
    TempRef r;
    try {
        r.reset(evalAssignment(*node.kids[1]));
    } catch (const StopAtBlock& stop) {
        cursor = stop.call->end;
        assign(node, e, pending);
        pending.reset(e.release());
        throw;
    }
    cursor = node.end;
    if (throwing())
        return e.release();
    assign(node, e, r);
    return e.release();
}

// A member the library gives every value of a kind (a hidden entry of a
// prototype) becomes the value's own when a script assigns to it, as in
// ES5, rather than changing it for every value. True for an array's
// length, which assignArrayLength then sets.
bool TreeEvaluator::libraryMemberAssigned(const Node& target, CScriptVar* parent, TempRef& e)
{
    if (e->inTree && !e->listed && e->owner != parent && !parent->isFunction())
        e.reset(parent->appendChild(target.text, nullptr));
    return !e->inTree && parent->isArray() && target.text == "length";
}

// a.length = n: the elements from n on go (a longer length adds an
// undefined last element, so that the length reads back).
CScriptVarRef* TreeEvaluator::assignArrayLength(const Node& node, CScriptVar* parent, TempRef& e)
{
    CScriptVarRef arrayHold(parent);
    TempRef r;
    try {
        r.reset(evalAssignment(*node.kids[1]));
    } catch (const StopAtBlock& stop) {
        cursor = stop.call->end;
        assign(node, e, pending);
        setArrayLength(&engine, parent, e->target);
        pending.reset(e.release());
        throw;
    }
    cursor = node.end;
    assign(node, e, r);
    setArrayLength(&engine, parent, e->target);
    return e.release();
}

namespace {

// The operator a compound assignment applies.
int assignedOperator(int op)
{
    switch (op) {
    case TOK_ADD_ASSIGN: return '+';
    case TOK_SUB_ASSIGN: return '-';
    case TOK_MUL_ASSIGN: return '*';
    case TOK_DIV_ASSIGN: return '/';
    case TOK_MOD_ASSIGN: return '%';
    case TOK_SHL_ASSIGN: return TOK_SHL;
    case TOK_SHR_ASSIGN: return TOK_SHR;
    case TOK_USHR_ASSIGN: return TOK_USHR;
    case TOK_AND_ASSIGN: return '&';
    case TOK_OR_ASSIGN: return '|';
    default: return '^';
    }
}

} // namespace

void TreeEvaluator::assign(const Node& node, TempRef& e, TempRef& r)
{
    int op = node.op;
    if (op == '=')
        e->rebindTo(r.get());
    else if (op != TOK_ADD_ASSIGN || !e->target->appendInPlace(r->target))
        assignResult(e.get(), r->target, assignedOperator(op));
}

// Names, integers, binary operators, calls and members are most operands:
// they are taken here, in a frame that holds nothing else.
__attribute__((always_inline)) inline CScriptVarRef* TreeEvaluator::evalValue(const Node& e)
{
    switch (e.kind) {
    case NodeKind::Integer:
    case NodeKind::Boolean:
        return newTemporary(new CScriptVar(static_cast<int>(e.number)));
    case NodeKind::Name:
        return evalName(e);
    case NodeKind::Binary:
        return evalOperators(e);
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
    case NodeKind::Integer:  // the start of a postfix chain (5 .x)
    case NodeKind::Boolean:
        return newTemporary(new CScriptVar(static_cast<int>(e.number)));
    case NodeKind::Real:
        return newTemporary(new CScriptVar(e.number));
    case NodeKind::String:
        return newTemporary(new CScriptVar(e.text));
    case NodeKind::RegExp:
        cursor = e.end;
        return evaluateRegExpLiteral(engine, e);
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
        return evalGroup(e);
    case NodeKind::Function: {
        if (e.broken)
            raise(errorOf(e));
        TempRef f(makeFunction(e));
        if (!e.label.empty())
            engine.writeOutput(namedLiteralWarning);
        return f.release();
    }
    case NodeKind::Object:
        return evalObject(e);
    case NodeKind::Array:
        return evalArray(e);
    case NodeKind::New:
        return evalNew(e);
    case NodeKind::Negate:
    case NodeKind::Not:
        return evalUnary(e);
    case NodeKind::Unary:
        return e.op == OP_DELETE ? evalDelete(e) : evalPrefix(e);
    case NodeKind::Conditional:
        return evalConditional(e);
    case NodeKind::Increment:
    case NodeKind::Logic:
        return evalOperators(e);
    case NodeKind::Assign:
        return evalAssignment(e);
    case NodeKind::SyntaxError:
        raise(e);
    default:  // the parser puts no statement where an expression belongs
        throw std::logic_error("a statement where an expression belongs");
    }
}

// group := '(' assignment ')'
CScriptVarRef* TreeEvaluator::evalGroup(const Node& e)
{
    TempRef v;
    try {
        v.reset(evalAssignment(*e.kids[0]));
    } catch (const StopAtBlock& stop) {
        raiseAtBlock(stop, ')');
    }
    if (e.broken)
        raise(*e.kids.back());  // the ')' expected
    return v.release();
}

// unary := '-' multiplicative | '!' primary
CScriptVarRef* TreeEvaluator::evalUnary(const Node& e)
{
    TempRef v;
    try {
        v.reset(evalValue(*e.kids[0]));
        cursor = e.end;
        if (throwing())
            return v.release();
    } catch (const StopAtBlock& stop) {
        cursor = stop.call->end;
        v.reset(pending.release());
        applyUnary(e, v);
        pending.reset(v.release());
        throw;
    }
    applyUnary(e, v);
    return v.release();
}

void TreeEvaluator::applyUnary(const Node& e, TempRef& v)
{
    CScriptVar zero(0);
    if (e.kind == NodeKind::Negate)
        storeResult(v, zero.applyOperator(v->target, '-'));
    else
        storeResult(v, v->target->applyOperator(&zero, TOK_EQ));
}

// operators := operand { op operand | '++' | '--' }, applied left to right.
// A short-circuited '&&' or '||' leaves the left operand itself as the result.
CScriptVarRef* TreeEvaluator::evalOperators(const Node& node)
{
    LeftEdge chain(node, isOperatorStep);
    TempRef e;
    size_t i = 0;
    int integer = 0;
    if (integerResult(chain.innermost(), integer)) {
        e.reset(newTemporary(new CScriptVar(integer)));
        i = 1;
    } else {
        e.reset(evalValue(*chain.innermost().kids[0]));
    }
    for (; i < chain.size() && !throwing(); i++) {
        const Node& step = chain.step(i);
        if (step.kind == NodeKind::Increment) {
            cursor = step.end;
            CScriptVar one(1);
            assignResult(e.get(), &one, step.op == TOK_INC ? '+' : '-');
            continue;
        }
        if (step.kind == NodeKind::Logic &&
            (step.op == TOK_AND_AND ? e->target->getInt() == 0 : e->target->getInt() != 0)) {
            skipOver(*step.kids[1]);
            continue;
        }
        TempRef r;
        try {
            r.reset(evalValue(*step.kids[1]));
        } catch (const StopAtBlock& stop) {
            cursor = stop.call->end;
            r.reset(pending.release());
            applyOperator(step, e, r);
            pending.reset(e.release());
            throw;
        }
        cursor = step.end;
        if (throwing())
            break;
        applyOperator(step, e, r);
    }
    return e.release();
}

void TreeEvaluator::applyOperator(const Node& step, TempRef& e, TempRef& r)
{
    if (step.op == TOK_IN || step.op == TOK_INSTANCEOF) {
        storeResult(e, new CScriptVar(relation(step, e->target, r->target) ? 1 : 0));
        return;
    }
    if (step.kind == NodeKind::Logic) {
        storeResult(e, new CScriptVar(e->target->getInt() != 0 ? 1 : 0));
        storeResult(r, new CScriptVar(r->target->getInt() != 0 ? 1 : 0));
        combine(e, r, step.op == TOK_AND_AND ? '&' : '|', true);
    } else {
        combine(e, r, step.op, true);
    }
}

namespace {

// What op makes of two integers, for the operators that cannot fail on
// them: false for the others.
__attribute__((always_inline)) inline bool applyToIntegers(long long x, long long y, int op, int& result)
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
    case TOK_SHL: r = static_cast<int32_t>(static_cast<uint32_t>(x) << (y & 31)); break;
    case TOK_SHR: r = static_cast<int32_t>(x) >> (y & 31); break;
    case TOK_USHR: r = static_cast<int32_t>(static_cast<uint32_t>(x) >> (y & 31)); break;
    default: return false;
    }
    result = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(r)));  // wrapped as the values wrap
    return true;
}

bool isIntegerOrName(const Node& e)
{
    return e.kind == NodeKind::Integer || e.kind == NodeKind::Name;
}

// The length of an array or a string that inherits no "length" member,
// as memberNotFound would give it after the inherited members were looked
// through; null for any other value. Loops ask for it on every round.
CScriptVarRef* ownLength(CScriptVar* value, CScriptEngine& engine)
{
    static const std::string lengthName = "length";
    static const uint64_t lengthBit = CScriptVar::nameBit(lengthName);
    static const std::string prototypeName = "prototype";
    static const uint64_t prototypeBit = CScriptVar::nameBit(prototypeName);
    CScriptVar* builtin = value->isArray() ? engine.arrayProto : value->isString() ? engine.stringProto : nullptr;
    if (!builtin || value->lookupChild(prototypeName, prototypeBit) || builtin->lookupChild(lengthName, lengthBit) ||
        engine.objectProto->lookupChild(lengthName, lengthBit))
        return nullptr;
    int length = value->isArray() ? value->elementCount() : static_cast<int>(value->textValue.size());
    return newTemporary(new CScriptVar(length));
}

// s[i] on a string: the byte at i as a text of its own, undefined past the
// ends; null for an index that is no number (a member, as for any value).
CScriptVarRef* characterAt(CScriptVar* string, CScriptVar* index)
{
    long long i = -1;
    if (index->isInt()) {
        i = index->intValue;
    } else if (index->isString()) {
        const std::string& digits = index->textValue;
        if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0'))
            return nullptr;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return nullptr;
        }
        i = std::stoll(digits);
    } else {
        return nullptr;
    }
    const std::string& text = string->textValue;
    if (i < 0 || i >= static_cast<long long>(text.size()))
        return newTemporary(new CScriptVar());
    return newTemporary(new CScriptVar(std::string(1, text[size_t(i)])));
}

} // namespace

// A name as lookupInScopes finds it, the innermost scope read here first:
// in a function that is its own scope, a short list without an index, where
// its parameters and variables are.
__attribute__((always_inline)) inline CScriptVarRef* TreeEvaluator::lookupName(const Node& e)
{
    CScriptVar* innermost = engine.scopeStack.back();
    if (!innermost->childIndex && (innermost->nameMask & e.nameBit)) {
        for (CScriptVarRef* r = innermost->firstRef; r; r = r->nextRef) {
            if (sameName(r->entryName, e.text))
                return r;
        }
    }
    return lookupBeyond(e, innermost);
}

// The rest of lookupName, out of line: an innermost scope with an index,
// the scopes a function kept, then the scopes below the innermost.
CScriptVarRef* TreeEvaluator::lookupBeyond(const Node& e, CScriptVar* innermost)
{
    if (innermost->childIndex) {
        if (CScriptVarRef* own = innermost->lookupChild(e.text, e.nameBit))
            return own;
    }
    if (__builtin_expect(bodyKept != nullptr, false) && innermost == bodyScope) {
        // A function made in a call: its own scope, then the ones it kept.
        if (CScriptVarRef* r = lookupKept(e.text, e.nameBit))
            return r;
    }
    return engine.lookupBelowInnermost(e.text, e.nameBit);
}

// An operand that is an integer literal or a name (isIntegerOrName) holding
// an integer: its number, read without a temporary.
__attribute__((always_inline)) inline bool TreeEvaluator::integerOperand(const Node& e, long long& value)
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
// would see.
__attribute__((always_inline)) inline bool TreeEvaluator::integerResult(const Node& node, int& result)
{
    long long x = 0;
    long long y = 0;
    if (node.kind != NodeKind::Binary || !isIntegerOrName(*node.kids[0]) || !isIntegerOrName(*node.kids[1]))
        return false;
    if (!integerOperand(*node.kids[0], x) || !integerOperand(*node.kids[1], y))
        return false;
    if (!applyToIntegers(x, y, node.op, result))
        return false;
    cursor = node.end;
    return true;
}

// postfix := ID { '(' arguments ')' | '.' ID | '[' additive ']' }
// parent is the value the chain's last member or index was taken from: the
// "this" of a call.
CScriptVarRef* TreeEvaluator::evalChain(const Node& e, CScriptVar*& parent)
{
    if (e.kind == NodeKind::Name)
        return evalName(e);
    LeftEdge chain(e, isPostfixStep);
    const Node& base = *chain.innermost().kids[0];
    TempRef object(base.kind == NodeKind::Name ? evalName(base) : evalOtherValue(base));
    for (size_t i = 0; i < chain.size(); i++) {
        const Node& step = chain.step(i);
        switch (step.kind) {
        case NodeKind::Member:
            object.reset(evalMember(step, object, parent));
            if (step.broken)
                raise(*step.kids.back());  // the name expected
            break;
        case NodeKind::Index:
            object.reset(evalIndex(step, object, parent));
            if (throwing())
                return object.release();
            break;
        default:
            object.reset(evalCall(step, object.get(), parent));
            if (throwing())
                return object.release();
            if (step.blockPos) {
                pending.reset(object.release());
                throw StopAtBlock{&step};
            }
        }
    }
    return object.release();
}

CScriptVarRef* TreeEvaluator::evalName(const Node& e)
{
    CScriptVarRef* found = lookupName(e);
    cursor = e.end;
    return found ? found : newTemporary(new CScriptVar(), e.text);
}

CScriptVarRef* TreeEvaluator::evalMember(const Node& e, TempRef& from, CScriptVar*& parent)
{
    CScriptVar* object = from->target;
    const std::string& name = e.text;
    CScriptVar* owner = object;
    CScriptVarRef* child = object->lookupChild(name, e.nameBit);
    if (!child && e.op == LENGTH_MEMBER)
        child = ownLength(object, engine);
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
        try {
            index.reset(evalValue(indexNode));
        } catch (const StopAtBlock& stop) {
            raiseAtBlock(stop, ']');
        }
    }
    if (e.broken)
        raise(*e.kids.back());  // the ']' expected
    cursor = e.end;
    if (throwing())
        return newTemporary(new CScriptVar());
    CScriptVar* object = from->target;
    CScriptVarRef* child = object->isString() ? characterAt(object, index->target) : nullptr;
    if (!child)
        child = indexedMember(object, index->target);
    holdValue(&engine, object);
    parent = object;
    return child;
}

// memberForWrite by the index's text: an integer's digits are looked up
// from a buffer, not written into the index's value first.
CScriptVarRef* TreeEvaluator::indexedMember(CScriptVar* object, CScriptVar* index)
{
    if (index->kindFlags != VK_INTEGER)
        return memberForWrite(object, index->getString());
    DecimalBuffer buffer;
    std::string_view name = decimalText(index->intValue, buffer);
    CScriptVarRef* child = object->findChild(name, CScriptVar::nameBit(name));
    return child ? child : memberForWrite(object, std::string(name));
}

// The function a call of the value runs: the value itself, or for a
// library object that can be called (String(x)) its hidden call member;
// null for anything else.
__attribute__((always_inline)) inline CScriptVar* TreeEvaluator::callableOf(CScriptVar* value)
{
    if (__builtin_expect(value->isFunction(), true))
        return value;
    return callMemberOf(value);
}

CScriptVar* TreeEvaluator::callMemberOf(CScriptVar* value)
{
    CScriptVarRef* call = value->isObject() && value->firstRef ? value->lookupChild(CALL_MEMBER) : nullptr;
    return call && !call->listed && call->target->isFunction() ? call->target : nullptr;
}

// call := '(' assignment { ',' assignment } ')'   (exactly one per parameter)
__attribute__((always_inline)) inline CScriptVarRef* TreeEvaluator::evalCall(const Node& e, CScriptVarRef* callee,
                                                                             CScriptVar* parent)
{
    CScriptVar* function = callableOf(callee->target);
    cursor = e.kids[0]->end;
    if (!function)
        throw new CScriptException("Expecting '" + callee->entryName + "' to be a function");
    CScriptVarRef functionHold(function);  // the arguments may rebind the callee's entry
    if (function->isNative())
        return callNative(e, function, parent);
    // A script function can only rebind "return": nothing but a return in
    // the body could find the entry by its name, so it stays out of the
    // scope, made by the return, which the frame leads to (unless a
    // parameter of that name, bound from a member of the function value,
    // would be found first).
    struct Lease {
        ScopePool& pool;
        CScriptVar* scope;
        int bound = 0;
        ~Lease() { pool.giveBack(scope, bound); }
    } lease{scopes, scopes.take(firstParameter(function), parent != nullptr)};
    CScriptVar& scope = *lease.scope;
    TempRef ownReturn;
    Frame called{&scope, &ownReturn};
    CScriptVarRef* last = nullptr;
    if (parent) {
        last = scopes.entryAfter(scope, nullptr, thisName);
        lease.bound = 1;
        last->rebind(parent);
    }
    if (bindArguments(e, function, scope, last, lease.bound))
        called.result = nullptr;
    if (throwing())
        return newTemporary(new CScriptVar());  // an argument threw: no call
    scopes.dropAfter(scope, last);  // a longer list a former call left
    cursor = e.end;
    enterCall(function, scope, called);
    CScriptVarRef* result = ownReturn.release();
    return result ? finishResult(result) : newTemporary(new CScriptVar());  // no return ran: a fresh undefined
}

// A native writes its result into "return" in its scope.
CScriptVarRef* TreeEvaluator::callNative(const Node& e, CScriptVar* function, CScriptVar* parent)
{
    CScriptVar scope;  // nothing counts on it: it ends with the call
    scope.kindFlags = VK_FUNCTION;
    if (parent)
        scope.appendChild(thisName, parent);  // the scope is empty yet
    bindNativeArguments(e, function, scope);
    if (throwing())
        return newTemporary(new CScriptVar());
    cursor = e.end;
    CScriptVarRef* nativeReturn = scope.appendChild(returnName, nullptr);
    enterCall(function, scope, Frame{&scope, nullptr});
    return finishResult(scope.releaseChild(nativeReturn));
}

CScriptVarRef TreeEvaluator::callFromNative(CScriptVar* function, CScriptVar* thisValue,
                                            const std::vector<CScriptVar*>& arguments)
{
    return callFromNative(function, thisValue, arguments.data(), arguments.size());
}

// A script function takes a kept scope, as a call in the script does
// (evalCall): a comparison function of sort runs a million times.
CScriptVarRef TreeEvaluator::callFromNative(CScriptVar* function, CScriptVar* thisValue, CScriptVar* const* arguments,
                                            size_t count)
{
    if (!function->isFunction())
        throw new CScriptException("Expecting a function");
    CScriptVarRef functionHold(function);
    const int savedCursor = cursor;
    if (function->isNative()) {
        CScriptVarRef result = callNativeFromNative(function, thisValue, arguments, count);
        cursor = savedCursor;
        return result;
    }
    struct Lease {
        ScopePool& pool;
        CScriptVar* scope;
        int bound = 0;
        ~Lease() { pool.giveBack(scope, bound); }
    } lease{scopes, scopes.take(firstParameter(function), thisValue != nullptr)};
    CScriptVarRef result = callInScope(function, *lease.scope, lease.bound, thisValue, arguments, count);
    cursor = savedCursor;
    return result;
}

CScriptVarRef TreeEvaluator::callInScope(CScriptVar* function, CScriptVar& scope, int& bound, CScriptVar* thisValue,
                                         CScriptVar* const* arguments, size_t count)
{
    const int savedCursor = cursor;
    TempRef ownReturn;
    Frame called{&scope, &ownReturn};
    CScriptVarRef* last = nullptr;
    bound = 0;
    if (thisValue) {
        last = scopes.entryAfter(scope, nullptr, thisName);
        bound = 1;
        last->rebind(thisValue);
    }
    const int parameters = parameterCount(function);
    CScriptVarRef* parameter = firstParameter(function);
    for (int i = 0; i < parameters && parameter; i++, parameter = parameter->nextRef) {
        CScriptVar* value = size_t(i) < count ? arguments[i] : nullptr;
        CScriptVarRef* next = last ? last->nextRef : scope.firstRef;
        last = next && sameName(next->entryName, parameter->entryName) ? next
                                                                        : scopes.entryAfter(scope, last, parameter->entryName);
        bound++;
        if (value && value->kindFlags == VK_INTEGER && !value->firstRef && ScopePool::holdsOwnInteger(last)) {
            last->target->setInt(value->intValue);  // as a copy of it would be
            scriptmemory::noteBuilt(*last->target);
        } else if (!value || !value->firstRef) {
            last->rebind(!value ? new CScriptVar() : value->cloneDeep());
        } else if (last->target != value) {
            last->rebind(value);  // a sort's comparisons often pass one element again
        }
        if (parameter->entryName == returnName)
            called.result = nullptr;
    }
    if (last ? last->nextRef : scope.firstRef)
        scopes.dropAfter(scope, last);  // a longer list a former call left
    enterCall(function, scope, called);
    cursor = savedCursor;
    if (throwing())
        throw CallbackThrew{};
    TempRef result(ownReturn.release());
    return CScriptVarRef(result.get() ? result->target : new CScriptVar());
}

TreeEvaluator::Callbacks::Callbacks(TreeEvaluator& evaluator, CScriptVar* function, CScriptVar* thisValue)
    : evaluator(evaluator), function(function), thisValue(thisValue)
{
}

TreeEvaluator::Callbacks::~Callbacks()
{
    if (scope)
        evaluator.scopes.giveBack(scope, bound);
}

CScriptVarRef TreeEvaluator::Callbacks::call(CScriptVar* const* arguments, size_t count)
{
    CScriptVar* f = function.target;
    if (!f->isFunction() || f->isNative())
        return evaluator.callFromNative(f, thisValue, arguments, count);
    return callScript(f, arguments, count);
}

CScriptVarRef TreeEvaluator::Callbacks::callScript(CScriptVar* f, CScriptVar* const* arguments, size_t count)
{
    if (scope && scope->refCount > 1) {
        evaluator.scopes.giveBack(scope, bound);  // a function made in the last call keeps it
        scope = nullptr;
    }
    if (!scope) {
        scope = evaluator.scopes.take(firstParameter(f), thisValue != nullptr);
        bound = 0;
    }
    CScriptVarRef result = evaluator.callInScope(f, *scope, bound, thisValue, arguments, count);
    // What the body added goes now, as it would with the scope given back
    // (unless a function made in the call holds the scope).
    if (scope->refCount == 1) {
        CScriptVarRef* last = bound > 0 ? scope->firstRef : nullptr;
        for (int i = 1; i < bound && last; i++)
            last = last->nextRef;
        if (last ? last->nextRef : scope->firstRef)
            ScopePool::dropAfter(*scope, last);
    }
    return result;
}

CScriptVarRef TreeEvaluator::callNativeFromNative(CScriptVar* function, CScriptVar* thisValue,
                                                  CScriptVar* const* arguments, size_t count)
{
    CScriptVar scope;  // nothing counts on it: it ends with the call
    scope.kindFlags = VK_FUNCTION;
    if (thisValue)
        scope.appendChild(thisName, thisValue);
    int parameterCount = function->childCount;
    CScriptVarRef* parameter = function->firstRef;
    for (int i = 0; i < parameterCount && parameter; i++, parameter = parameter->nextRef) {
        CScriptVar* value = size_t(i) < count ? arguments[i] : nullptr;
        scope.appendChild(parameter->entryName, value && !value->firstRef ? value->cloneDeep() : value);
    }
    CScriptVarRef* ret = scope.appendChild(returnName, nullptr);
    enterCall(function, scope, Frame{&scope, nullptr});
    if (throwing())
        throw CallbackThrew{};
    return CScriptVarRef(ret->target);
}

// Runs the function with scope innermost, at one more call's depth.
__attribute__((always_inline)) inline void TreeEvaluator::enterCall(CScriptVar* function, CScriptVar& scope, Frame called)
{
    FrameSwitch into(frame, called);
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

// A call's result as its caller sees it: unnamed, and never the engine's
// parse-only placeholder.
CScriptVarRef* TreeEvaluator::finishResult(CScriptVarRef* result)
{
    if (result->target == engine.parseOnlyResult->target)
        result->rebind(new CScriptVar());
    result->entryName.clear();
    return result;
}

// One argument per parameter as far as there are both, their number taken
// before the arguments run (those may add members to the function value):
// a parameter left without one is undefined, an argument left without one
// is evaluated all the same, and kept in "arguments" where the body reads
// that name. Each is bound to the scope's entry after last, which moves on
// to it, and counted in bound. Whether a parameter is named "return".
__attribute__((always_inline)) inline bool TreeEvaluator::bindArguments(const Node& e, CScriptVar* function,
                                                                        CScriptVar& scope, CScriptVarRef*& last,
                                                                        int& bound)
{
    size_t given = e.kids.size() - 1;
    int parameters = parameterCount(function);
    const TreeUnit* body = function->bodyTree.get();
    if (__builtin_expect(given != size_t(parameters) || !body || body->readsArguments, false))
        return bindOtherArguments(e, function, scope, last, bound);
    // The commonest call: one argument per parameter, no "arguments".
    CScriptVarRef* parameter = firstParameter(function);
    bool namedReturn = false;
    for (size_t i = 0; int(i) < parameters && parameter; i++, parameter = parameter->nextRef) {
        const Node& argumentNode = *e.kids[i + 1];
        int integer = 0;
        if (integerArgument(argumentNode, integer)) {
            last = scopes.entryAfter(scope, last, parameter->entryName);
            if (ScopePool::holdsOwnInteger(last)) {
                last->target->setInt(integer);  // as a new value of it would be
                scriptmemory::noteBuilt(*last->target);
            } else {
                last->rebind(new CScriptVar(integer));
            }
        } else {
            TempRef argument(evalArgument(argumentNode));
            if (throwing())
                return namedReturn;
            last = scopes.entryAfter(scope, last, parameter->entryName);
            passArgument(argument, last);
        }
        bound++;
        namedReturn = namedReturn || parameter->entryName == returnName;
    }
    return namedReturn;
}

// Any other call: fewer arguments than parameters, more, or a body that
// reads "arguments".
bool TreeEvaluator::bindOtherArguments(const Node& e, CScriptVar* function, CScriptVar& scope, CScriptVarRef*& last,
                                       int& bound)
{
    size_t given = e.kids.size() - 1;
    int parameters = parameterCount(function);
    CScriptVarRef* parameter = firstParameter(function);
    TempRef list;
    if (bodyOf(function).readsArguments)
        list.reset(newTemporary(new CScriptVar("", VK_ARRAY)));
    bool namedReturn = false;
    size_t i = 0;
    for (; int(i) < parameters && parameter; i++, parameter = parameter->nextRef) {
        namedReturn = namedReturn || parameter->entryName == returnName;
        if (i >= given) {
            last = scopes.entryAfter(scope, last, parameter->entryName);
            bound++;
            last->rebind(new CScriptVar());
            continue;
        }
        const Node& argumentNode = *e.kids[i + 1];
        int integer = 0;
        if (!list.get() && integerArgument(argumentNode, integer)) {
            last = scopes.entryAfter(scope, last, parameter->entryName);
            bound++;
            if (ScopePool::holdsOwnInteger(last)) {
                last->target->setInt(integer);  // as a new value of it would be
                scriptmemory::noteBuilt(*last->target);
            } else {
                last->rebind(new CScriptVar(integer));
            }
            continue;
        }
        TempRef argument(evalArgument(argumentNode));
        if (throwing())
            return namedReturn;
        last = scopes.entryAfter(scope, last, parameter->entryName);
        bound++;
        last->rebind(passedValue(argument));
        if (list.get())
            list->target->appendChild(std::to_string(i), last->target);
    }
    for (; i < given; i++) {
        TempRef argument(evalArgument(*e.kids[i + 1]));
        if (throwing())
            return namedReturn;
        if (list.get())
            list->target->appendChild(std::to_string(i), passedValue(argument));
    }
    if (list.get() && !function->lookupChild(argumentsName)) {
        last = scopes.entryAfter(scope, last, argumentsName);
        last->rebind(list->target);
        bound++;
    }
    return namedReturn;
}

// What a parameter is bound to: a value without children is passed as a
// copy, unless it is a temporary's own value that nothing else holds.
__attribute__((always_inline)) inline CScriptVar* TreeEvaluator::passedValue(TempRef& argument)
{
    CScriptVar* value = argument->target;
    bool unshared = !argument->inTree && value->refCount == 1 && !value->isNative();
    return value->firstRef || unshared ? value : value->cloneDeep();
}

// Binds the parameter's entry to what passedValue gives: a plain integer
// (an element, a variable) is written into the integer the entry keeps
// from the call before, as a copy of it would be.
__attribute__((always_inline)) inline void TreeEvaluator::passArgument(TempRef& argument, CScriptVarRef* entry)
{
    CScriptVar* value = argument->target;
    if (value->kindFlags == VK_INTEGER && !value->firstRef && ScopePool::holdsOwnInteger(entry)) {
        entry->target->setInt(value->intValue);
        scriptmemory::noteBuilt(*entry->target);
        return;
    }
    entry->rebind(passedValue(argument));
}

// A native's parameters marked optional may be left out: they are undefined.
void TreeEvaluator::bindNativeArguments(const Node& e, CScriptVar* function, CScriptVar& scope)
{
    size_t given = e.kids.size() - 1;
    int parameterCount = function->childCount;
    CScriptVarRef* parameter = function->firstRef;
    size_t i = 0;
    for (; int(i) < parameterCount && parameter; i++, parameter = parameter->nextRef) {
        if (i >= given && parameter->optionalParameter) {
            scope.appendChild(parameter->entryName, nullptr);
            continue;
        }
        checkArgumentGiven(e, i, given);
        TempRef argument(evalArgument(*e.kids[i + 1]));
        if (throwing())
            return;
        bindArgument(scope, argument, parameter->entryName);
    }
    checkNoArgumentLeft(e, i, given);
}

void TreeEvaluator::checkArgumentGiven(const Node& e, size_t i, size_t given)
{
    if (i >= given) {
        cursor = e.closePrevEnd;
        NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
        throw new CScriptException(mismatch(')', TOK_END, e.closePos));
    }
}

void TreeEvaluator::checkNoArgumentLeft(const Node& e, size_t i, size_t given)
{
    if (i < given) {
        const Node& extra = *e.kids[i + 1];
        if (extra.isTokenError())
            raise(extra);  // the ',' expected after the last argument
        cursor = extra.prevEnd;
        throw new CScriptException(mismatch(extra.firstToken, ')', extra.pos));
    }
}

CScriptVarRef* TreeEvaluator::evalArgument(const Node& a)
{
    if (a.isTokenError())
        raise(a);  // the ',' expected after the argument before
    try {
        return evalAssignment(a);
    } catch (const StopAtBlock& stop) {
        raiseAtBlock(stop, ',');
    }
}

// An argument that is an integer literal or two integer operands
// (integerResult), read as evalAssignment reads it: its number, made into
// no value.
__attribute__((always_inline)) inline bool TreeEvaluator::integerArgument(const Node& a, int& integer)
{
    if (a.kind != NodeKind::Integer && a.kind != NodeKind::Binary)
        return false;
    at(a);
    NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
    if (a.kind == NodeKind::Integer) {
        integer = static_cast<int>(a.number);
        return true;
    }
    return integerResult(a, integer);
}

void TreeEvaluator::runFunction(CScriptVar* function, CScriptVar* scope)
{
    if (function->isNative()) {
        try {
            if (function->nativeFn)
                function->nativeFn(scope, function->nativeData);
        } catch (const CallbackThrew&) {
            // The throw stays set: it goes on from the native's call.
        }
        return;
    }
    runBody(function);
}

// A function's text is its body, parsed at its first call if its literal
// did not parse it.
const TreeUnit& TreeEvaluator::bodyOf(CScriptVar* function)
{
    if (!function->bodyTree)
        function->bodyTree = parseUnit(function->textValue, UnitShape::Body);
    return *function->bodyTree;
}

void TreeEvaluator::runBody(CScriptVar* function)
{
    int resumeAt = cursor;
    if (!function->bodyTree)
        bodyOf(function);
    std::shared_ptr<const TreeUnit> body = function->bodyTree;  // the call may give the value another
    UnitSwitch into(*this, *body, resumeAt);
    CScriptVarRef* link = function->firstRef;
    if (__builtin_expect(link && link->keptScope, false)) {
        runClosureBody(body->items[0], link->target);
        return;
    }
    const Node& block = *body->items[0];
    if (block.kind == NodeKind::SyntaxError)
        raise(block);
    bool live = true;
    runBlock(block, live);
}

// A closure's body, with its own scope and the scopes it kept the ones its
// names are looked up in first.
void TreeEvaluator::runClosureBody(const NodePtr& item, CScriptVar* kept)
{
    struct BodyScopes {
        TreeEvaluator& evaluator;
        CScriptVar* savedScope;
        CScriptVar* savedKept;
        ~BodyScopes()
        {
            evaluator.bodyScope = savedScope;
            evaluator.bodyKept = savedKept;
        }
    } scopesNow{*this, bodyScope, bodyKept};
    bodyScope = engine.scopeStack.back();
    bodyKept = kept;
    const Node& block = *item;
    if (block.kind == NodeKind::SyntaxError)
        raise(block);
    bool live = true;
    runBlock(block, live);
}

// object := '{' { (STRING | ID) ':' assignment [','] } '}'
CScriptVarRef* TreeEvaluator::evalObject(const Node& e)
{
    CScriptVar* object = new CScriptVar("", VK_OBJECT);
    TempRef result(newTemporary(object));
    for (size_t i = 0; i < e.kids.size(); i++) {
        TempRef v(evalElement(*e.kids[i]));
        if (throwing())
            break;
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
        TempRef v(evalElement(*e.kids[i]));
        if (throwing())
            break;
        array->appendChild(std::to_string(i), v->target);
    }
    cursor = e.end;
    return result.release();
}

// A member of an object or array literal. In a broken literal the last
// one stands for the token expected after the one before (a key, ':', ',').
CScriptVarRef* TreeEvaluator::evalElement(const Node& e)
{
    if (e.isTokenError())
        raise(e);
    try {
        return evalAssignment(e);
    } catch (const StopAtBlock& stop) {
        raiseAtBlock(stop, ',');
    }
}

namespace {
const std::string keptName = "(kept)";  // no name a script can write
const uint64_t keptBit = CScriptVar::nameBit(keptName);
constexpr int MaxKept = 2000;  // scopes a lookup passes, however deep the functions were made
} // namespace

// A function made in a call keeps that call's scope, and through it the
// scopes the called function kept.
void TreeEvaluator::keepScopes(CScriptVar* function)
{
    // Every scope above the global object is a script call's while a
    // literal is evaluated: a native's runs no script in its own scope.
    if (engine.scopeStack.size() < 2)
        return;
    CScriptVar* scope = engine.scopeStack.back();
    function->appendChild(keptName, scope)->keptScope = true;
    if (bodyKept && scope == bodyScope && !scope->lookupChild(keptName, keptBit))
        scope->appendChild(keptName, bodyKept)->keptScope = true;
}

CScriptVarRef* TreeEvaluator::lookupKept(const std::string& name, uint64_t bit)
{
    CScriptVar* scope = bodyKept;
    for (int depth = 0; scope && depth < MaxKept; depth++) {
        if (CScriptVarRef* r = scope->lookupChild(name, bit))
            return r;
        CScriptVarRef* link = scope->lookupChild(keptName, keptBit);
        scope = link ? link->target : nullptr;
    }
    return nullptr;
}

// The operand of a unary operator written before it, which counts as a
// level of nesting (the parser's, too).
CScriptVarRef* TreeEvaluator::evalOperand(const Node& e)
{
    at(e);
    NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
    return evalValue(e);
}

// new F(...) calls F as a call would, with the new object as "this".
CScriptVarRef* TreeEvaluator::constructWith(const Node& e, CScriptVarRef* callee, CScriptVar* object)
{
    return evalCall(e, callee, object);
}

// The steps inlined here, for the statements of ControlFlow.cpp.
void TreeEvaluator::runStatementOutside(const Node& s, bool& live)
{
    runStatement(s, live);
}

void TreeEvaluator::runBlockOutside(const Node& b, bool& live)
{
    runBlock(b, live);
}

CScriptVarRef* TreeEvaluator::evalOutside(const Node& e)
{
    return evalAssignment(e);
}

CScriptVarRef* TreeEvaluator::lookupOutside(const Node& e)
{
    return lookupName(e);
}

// conditional := logic '?' assignment ':' assignment   (the condition true by its integer value)
CScriptVarRef* TreeEvaluator::evalConditional(const Node& e)
{
    bool cond = false;
    {
        TempRef test(evalValue(*e.kids[0]));
        if (throwing())
            return test.release();
        cond = test->target->getInt() != 0;
    }
    if (e.broken && e.kids.back()->isTokenError() && (cond || e.kids.size() < 3))
        raise(*e.kids.back());  // the ':' expected
    const Node& chosen = *e.kids[cond ? 1 : 2];
    const Node& other = *e.kids[cond ? 2 : 1];
    if (cond)
        skipOver(other);  // after it in the text, but read all the same
    CScriptVarRef* v = evalAssignment(chosen);
    if (!cond)
        skipOver(other);
    return v;
}

namespace {

// typeof's kinds in the language's values: true and false are numbers.
const char* typeName(const CScriptVar* v)
{
    if (v->isUndefined())
        return "undefined";
    if (v->isFunction())
        return "function";
    if (v->isString())
        return "string";
    if (v->isInt() || v->isDouble())
        return "number";
    return "object";
}

} // namespace

// prefix := ('~' | '++' | '--' | 'typeof') not
CScriptVarRef* TreeEvaluator::evalPrefix(const Node& e)
{
    TempRef v(evalOperand(*e.kids[0]));
    cursor = e.end;
    if (throwing())
        return v.release();
    switch (e.op) {
    case OP_TYPEOF:
        return newTemporary(new CScriptVar(std::string(typeName(v->target))));
    case '~': {
        CScriptVar allOnes(-1);
        storeResult(v, v->target->applyOperator(&allOnes, '^'));
        return v.release();
    }
    default: {
        CScriptVar one(1);
        assignResult(v.get(), &one, e.op == TOK_INC ? '+' : '-');
        return v.release();
    }
    }
}

// delete := 'delete' not: a member of an object (its own, not one it
// inherits) is removed, and the result is 1; a name is not removed (0).
CScriptVarRef* TreeEvaluator::evalDelete(const Node& e)
{
    const Node& target = *e.kids[0];
    at(target);
    NestingGuard nesting(engine.nestingDepth, MAX_NESTING_DEPTH, "Too much nesting");
    int result = 1;
    if (target.kind == NodeKind::Member || target.kind == NodeKind::Index) {
        TempRef object(evalValue(*target.kids[0]));
        std::string name = target.text;
        if (target.kind == NodeKind::Index && !throwing()) {
            TempRef index(evalAssignment(*target.kids[1]));
            name = index->target->getString();
        }
        if (throwing())
            return newTemporary(new CScriptVar());
        CScriptVar* o = object->target;
        CScriptVarRef* member = o->isFunction() ? nullptr : o->lookupChild(name);
        if (member)
            o->dropChild(member);
    } else if (target.kind == NodeKind::Name) {
        result = 0;
    } else {
        TempRef ignored(evalValue(target));
    }
    cursor = e.end;
    return newTemporary(new CScriptVar(result));
}

// 'in': whether the value on the right has the member, its own or one it
// inherits; 'instanceof': whether the right one is on the left one's
// "prototype" chain, where new puts the class.
bool TreeEvaluator::relation(const Node& step, CScriptVar* left, CScriptVar* right)
{
    if (step.op == TOK_IN) {
        if (!right->isObject() && !right->isArray() && !right->isFunction())
            throw new CScriptException("Expecting an object after 'in'");
        const std::string& name = left->getString();
        if (right->lookupChild(name) || engine.lookupInherited(right, name))
            return true;
        return right->isArray() && name == "length";
    }
    if (!right->isObject() && !right->isArray() && !right->isFunction())
        throw new CScriptException("Expecting a function after 'instanceof'");
    CScriptVar* v = left;
    for (int depth = 0; depth < 2000; depth++) {
        CScriptVarRef* link = v->firstRef ? v->lookupChild("prototype") : nullptr;
        if (!link)
            return false;
        if (link->target == right)
            return true;
        v = link->target;
    }
    return false;
}

// new := 'new' ID { '.' ID } [ '(' arguments ')' ]
// A function runs with the new object as "this"; an object it returns takes
// the new one's place. Any other value is only inherited from, as always,
// and takes no arguments.
CScriptVarRef* TreeEvaluator::evalNew(const Node& e)
{
    TempRef result;
    const Node& callee = *e.kids[0];
    TempRef classEntry;
    if (callee.kind == NodeKind::SyntaxError) {
        CScriptVarRef* found = engine.lookupInScopes(e.text);  // by the token's text
        if (found)
            classEntry.reset(found);
    } else if (callee.kind == NodeKind::Name) {
        CScriptVarRef* found = lookupName(callee);
        if (found)
            classEntry.reset(found);
    } else if (!e.broken) {
        CScriptVar* unusedParent = nullptr;
        classEntry.reset(evalChain(callee, unusedParent));
    }
    CScriptVar* object = nullptr;
    if (classEntry.get()) {
        object = new CScriptVar("", VK_OBJECT);
        result.reset(newTemporary(object));
        object->appendChild("prototype", classEntry->target);
    } else {
        engine.writeOutput(e.text + " is not a valid class name");
    }
    // A library object that can be called constructs too (new Date(ms)).
    bool constructs = classEntry.get() && callableOf(classEntry->target) && !e.broken;
    if (!constructs && e.kids.size() > 1 && !e.kids[1]->isTokenError()) {
        const Node& first = *e.kids[1];  // a class that is no function takes no arguments
        cursor = first.prevEnd;
        throw new CScriptException(mismatch(first.firstToken, ')', first.pos));
    }
    if (e.broken)
        raise(errorOf(e));  // the class name or the ')' expected
    if (!result.get())
        result.reset(newTemporary(new CScriptVar()));
    if (constructs) {
        TempRef returned(constructWith(e, classEntry.get(), object));
        CScriptVar* r = returned->target;
        if (r->isObject() || r->isArray() || r->isFunction())
            result.reset(returned.release());
    }
    cursor = e.end;
    return result.release();
}

// function := 'function' [ID] parameters block
CScriptVarRef* TreeEvaluator::makeFunction(const Node& e)
{
    CScriptVar* function = new CScriptVar("", VK_FUNCTION);
    TempRef result(newTemporary(function, e.label));
    keepScopes(function);
    for (const std::string& parameter : e.names)
        function->setChild(parameter, nullptr);  // a repeated name stays one parameter
    // A function literal that ends a loop's part read again from that
    // part's own range takes the rest of the text as its body (up to a NUL).
    if (e.end == replayEnd) {
        function->textValue = std::string(unit->tokens->source->c_str() + e.bodyStart);
    } else {
        if (!e.body)
            e.body = parseUnit(e.text, UnitShape::Body);
        function->textValue = e.text;
        function->bodyTree = e.body;
    }
    cursor = e.end;
    return result.release();
}

} // namespace veltscript
