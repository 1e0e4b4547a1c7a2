// Runs parsed trees on an engine's values, scopes and limits, with the same
// outcome as the running parser it replaces: output, errors with their
// positions, the values left behind, the same laziness. Each text and each
// function body is parsed once. Private to the library.
#ifndef VELT_SCRIPT_TREEEVALUATOR_H
#define VELT_SCRIPT_TREEEVALUATOR_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/ParseGuards.h"
#include "script/Parser.h"
#include "script/ScopePool.h"
#include "script/ScriptInternals.h"
#include "script/Tree.h"

namespace veltscript {

class TreeEvaluator {
public:
    explicit TreeEvaluator(CScriptEngine& engine) : engine(engine) {}

    TreeEvaluator(const TreeEvaluator&) = delete;
    TreeEvaluator& operator=(const TreeEvaluator&) = delete;

    // As CScriptEngine::execute and evalExpressions.
    void execute(const std::string& code);
    CScriptVarRef evalExpressions(const std::string& code);
    // Runs a function value in scope, which the caller has made the
    // innermost one (CScriptEngine::callFunction).
    void runFunction(CScriptVar* function, CScriptVar* scope);
    // Calls a function value from inside a native (a comparison function
    // of sort, a callback of map) as a call in the script would: the
    // running script's scopes stay visible. Arguments are bound to the
    // parameters in order (missing ones undefined, extra ones dropped).
    CScriptVarRef callFromNative(CScriptVar* function, CScriptVar* thisValue, const std::vector<CScriptVar*>& arguments);
    CScriptVarRef callFromNative(CScriptVar* function, CScriptVar* thisValue, CScriptVar* const* arguments,
                                 size_t count);
    // Calls of one function from a native, one after another (map's
    // callback on each element, sort's comparisons), each as callFromNative
    // makes it: a script function's scope is taken once for them all and
    // its entries bound anew per call. A call that leaves a function made
    // in it holding the scope gives it up to that function.
    class Callbacks {
    public:
        Callbacks(TreeEvaluator& evaluator, CScriptVar* function, CScriptVar* thisValue);
        ~Callbacks();
        Callbacks(const Callbacks&) = delete;
        Callbacks& operator=(const Callbacks&) = delete;

        CScriptVarRef call(CScriptVar* const* arguments, size_t count);

    private:
        CScriptVarRef callScript(CScriptVar* f, CScriptVar* const* arguments, size_t count);

        TreeEvaluator& evaluator;
        CScriptVarRef function;  // held for all the calls
        CScriptVar* thisValue;
        CScriptVar* scope = nullptr;
        int bound = 0;
    };
    // A value thrown and not caught by the function runFunction ran
    // becomes the script error that ends the run ("Uncaught ...").
    void raiseUncaught();

private:
    CScriptEngine& engine;
    // The scope of the call running now and the entry its return sets (null:
    // the "return" entry of the scope, looked up by name).
    struct Frame {
        CScriptVar* scope = nullptr;
        TempRef* result = nullptr;
    };
    Frame frame;
    // The scope of the script function whose body runs now, and the scopes
    // that function kept where it was made (null: none), innermost first,
    // each linked to the next by an entry marked keptScope.
    CScriptVar* bodyScope = nullptr;
    CScriptVar* bodyKept = nullptr;
    CScriptVarRef* lookupKept(const std::string& name, uint64_t bit);
    void keepScopes(CScriptVar* function);
    // The unit running now, and where the running parser's tokenizer would
    // stand: the end of the token it consumed last, which error texts give.
    const TreeUnit* unit = nullptr;
    int cursor = 0;
    // Where the range a loop reads again starts, while it does: before its
    // first token is consumed the position is the range's start (-1: none).
    int replayStart = -1;
    int replayEnd = -1;  // and where it ends
    // Whether the unit's end of the text has been read as a statement, as
    // opposed to reached by counting a block's braces: where a block the
    // text ends in then fails.
    bool endRead = false;

    // A break, continue or thrown value on its way to the statement it
    // leaves: live is false meanwhile, as after a return, and the statement
    // it is meant for sets it back (ControlFlow.cpp). A throw that a call
    // returns with ends the expression it is in (throwing()), without
    // unwinding the native stack.
    enum class Jump { None, Break, Continue, Throw };
    Jump jump = Jump::None;
    const std::string* jumpLabel = nullptr;  // null: the innermost loop (or switch)
    TempRef thrown;  // the value of the throw on its way
    bool throwing() const { return __builtin_expect(jump == Jump::Throw, false); }
    // Unwinds a native whose callback (callFromNative) ended in a throw:
    // caught where the native was called (runFunction), the throw then
    // goes on in the script as from any call.
    struct CallbackThrew {};
    // A call from a native in a scope taken for it: binds this and the
    // arguments (bound counts the entries bound), runs the function.
    CScriptVarRef callInScope(CScriptVar* function, CScriptVar& scope, int& bound, CScriptVar* thisValue,
                              CScriptVar* const* arguments, size_t count);

    // Thrown when a run gets past a call that a block follows, with what
    // the call and the levels above it made so far in pending: each level
    // that the grammar would leave there finishes with it, and the first
    // one that expects a token raises the error.
    struct StopAtBlock {
        const Node* call;
    };
    TempRef pending;
    ScopePool scopes;

    class UnitSwitch;
    class Replay;
    class FrameSwitch;

    void at(const Node& node);
    CScriptException* wrapError(CScriptException* inner) const;
    std::string mismatch(int got, int expected, int position) const;
    static const Node& errorOf(const Node& node);
    [[noreturn]] void raise(const Node& error);
    [[noreturn]] void raiseAtBlock(const StopAtBlock& stop, int expected);
    void raiseBefore(const Node& s, size_t index);
    void skipOver(const Node& node);
    void skipWalk(const Node& node, int depth, bool declared);

    void runStatements(const std::vector<NodePtr>& list, bool& live);
    void skipStatements(const std::vector<NodePtr>& list, size_t from);
    void runStatement(const Node& s, bool& live);
    void runStatementHere(const Node& s, bool& live);
    void runBlock(const Node& b, bool& live);
    void runVar(const Node& s);
    void runIf(const Node& s, bool& live);
    void runWhile(const Node& s, bool& live);
    void runFor(const Node& s, bool& live);
    void runReturn(const Node& s, bool& live);
    void returnValue(TempRef& r, bool& live);
    void runDeclaration(const Node& s);
    bool testCondition(const Node& e, bool live, int expectedAfter);
    bool isTrue(const Node& e);
    void discard(const Node& e, bool live);
    [[noreturn]] void raiseLoopError(const Node& loop, const char* loopName);

    // ControlFlow.cpp: the statements that leave others early or in turn.
    void runControl(const Node& s, bool& live);
    void runStatementOutside(const Node& s, bool& live);
    void runBlockOutside(const Node& b, bool& live);
    CScriptVarRef* evalOutside(const Node& e);
    CScriptVarRef* lookupOutside(const Node& e);
    // After a loop's body: whether the loop goes on. A body that ran to its
    // end, or a return (which goes on as it always did, to the next test,
    // which it fails), is told here, on every round.
    bool landJump(const Node& loop, bool& live)
    {
        if (__builtin_expect(live || jump == Jump::None, true))
            return true;
        return landPendingJump(loop, live);
    }
    bool landPendingJump(const Node& loop, bool& live);
    void runJump(const Node& s, bool& live);
    void runLabelled(const Node& s, bool& live);
    void runDoWhile(const Node& s, bool& live);
    void runForIn(const Node& s, bool& live);
    CScriptVarRef* loopVariable(const Node& s);
    void runSwitch(const Node& s, bool& live);
    void runTry(const Node& s, bool& live);
    void runCatch(const Node& s, TempRef& value, bool& live);
    void runFinally(const Node& block, bool& live, CScriptException* passing);
    void runThrow(const Node& s, bool& live);
    CScriptVarRef* errorObject(CScriptException* error);
    CScriptException* uncaughtError();
    void runStatementsFrom(const std::vector<NodePtr>& list, size_t from, bool& live);
    void runListFrom(const std::vector<NodePtr>& list, size_t from, bool& live);

    CScriptVarRef* evalAssignment(const Node& e);
    CScriptVarRef* evalAssign(const Node& e);
    void assign(const Node& node, TempRef& e, TempRef& r);
    bool libraryMemberAssigned(const Node& target, CScriptVar* parent, TempRef& e);
    CScriptVarRef* assignArrayLength(const Node& node, CScriptVar* parent, TempRef& e);
    CScriptVarRef* evalValue(const Node& e);
    CScriptVarRef* evalGroup(const Node& e);
    CScriptVarRef* evalUnary(const Node& e);
    void applyUnary(const Node& e, TempRef& v);
    CScriptVarRef* evalOperators(const Node& node);
    void applyOperator(const Node& step, TempRef& e, TempRef& r);
    CScriptVarRef* evalOtherValue(const Node& e);
    CScriptVarRef* lookupName(const Node& e);
    CScriptVarRef* lookupBeyond(const Node& e, CScriptVar* innermost);
    bool integerOperand(const Node& e, long long& value);
    bool integerResult(const Node& node, int& result);
    CScriptVarRef* evalChain(const Node& e, CScriptVar*& parent);
    CScriptVarRef* evalName(const Node& e);
    CScriptVarRef* evalMember(const Node& e, TempRef& object, CScriptVar*& parent);
    CScriptVarRef* evalIndex(const Node& e, TempRef& object, CScriptVar*& parent);
    CScriptVarRef* indexedMember(CScriptVar* object, CScriptVar* index);
    CScriptVar* callableOf(CScriptVar* value);
    CScriptVar* callMemberOf(CScriptVar* value);
    CScriptVarRef* evalCall(const Node& e, CScriptVarRef* callee, CScriptVar* parent);
    CScriptVarRef* callNative(const Node& e, CScriptVar* function, CScriptVar* parent);
    CScriptVarRef callNativeFromNative(CScriptVar* function, CScriptVar* thisValue, CScriptVar* const* arguments,
                                       size_t count);
    void enterCall(CScriptVar* function, CScriptVar& scope, Frame called);
    CScriptVarRef* finishResult(CScriptVarRef* result);
    bool bindArguments(const Node& e, CScriptVar* function, CScriptVar& scope, CScriptVarRef*& last, int& bound);
    bool bindOtherArguments(const Node& e, CScriptVar* function, CScriptVar& scope, CScriptVarRef*& last, int& bound);
    CScriptVar* passedValue(TempRef& argument);
    void passArgument(TempRef& argument, CScriptVarRef* entry);
    const TreeUnit& bodyOf(CScriptVar* function);
    void bindNativeArguments(const Node& e, CScriptVar* function, CScriptVar& scope);
    void checkArgumentGiven(const Node& e, size_t i, size_t given);
    void checkNoArgumentLeft(const Node& e, size_t i, size_t given);
    CScriptVarRef* evalArgument(const Node& a);
    bool integerArgument(const Node& a, int& integer);
    void runBody(CScriptVar* function);
    CScriptVarRef* evalObject(const Node& e);
    CScriptVarRef* evalArray(const Node& e);
    CScriptVarRef* evalElement(const Node& e);
    CScriptVarRef* evalNew(const Node& e);
    CScriptVarRef* evalConditional(const Node& e);
    CScriptVarRef* evalPrefix(const Node& e);
    CScriptVarRef* constructWith(const Node& e, CScriptVarRef* callee, CScriptVar* object);
    void runClosureBody(const NodePtr& item, CScriptVar* kept);
    CScriptVarRef* evalOperand(const Node& e);
    CScriptVarRef* evalDelete(const Node& e);
    bool relation(const Node& step, CScriptVar* left, CScriptVar* right);
    CScriptVarRef* makeFunction(const Node& e);
};

// A loop's part read again from its own range.
class TreeEvaluator::Replay {
public:
    Replay(TreeEvaluator& evaluator, const Node& part)
        : evaluator(evaluator), saved(evaluator.replayStart), savedEnd(evaluator.replayEnd)
    {
        evaluator.replayStart = part.pos;
        evaluator.replayEnd = part.end;
        evaluator.cursor = 0;
    }
    ~Replay()
    {
        evaluator.replayStart = saved;
        evaluator.replayEnd = savedEnd;
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

private:
    TreeEvaluator& evaluator;
    int saved;
    int savedEnd;
};

} // namespace veltscript

#endif
