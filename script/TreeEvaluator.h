// Runs parsed trees on an engine's values, scopes and limits, with the same
// outcome as the engine's own running parser: output, errors with their
// positions, the values left behind. Each text and each function body is
// parsed once. Not yet what the engine runs: the differential harness and
// its tests drive it beside the running parser. Private to the library.
#ifndef VELT_SCRIPT_TREEEVALUATOR_H
#define VELT_SCRIPT_TREEEVALUATOR_H

#include <memory>
#include <string>
#include <unordered_map>

#include "script/Parser.h"
#include "script/ScriptInternals.h"
#include "script/Tree.h"

namespace veltscript {

class TempRef;

class TreeEvaluator {
public:
    explicit TreeEvaluator(CScriptEngine& engine) : engine(engine) {}
    TreeEvaluator(const TreeEvaluator&) = delete;
    TreeEvaluator& operator=(const TreeEvaluator&) = delete;

    // As CScriptEngine::execute and evalExpressions; both also throw
    // TreeUnsupported for what this evaluator does not reproduce yet.
    void execute(const std::string& code);
    CScriptVarRef evalExpressions(const std::string& code);

private:
    CScriptEngine& engine;
    // Function bodies by their text, parsed at their first call.
    std::unordered_map<std::string, std::unique_ptr<TreeUnit>> bodies;
    // The same trees by their tokens, which the function values keep.
    std::unordered_map<const TokenList*, const TreeUnit*> bodiesByTokens;
    std::pair<const TokenList*, const TreeUnit*> lastBody{nullptr, nullptr};
    // The scope of the call running now and the entry its return sets (null:
    // the "return" entry of the scope, looked up by name).
    struct Frame {
        CScriptVar* scope = nullptr;
        TempRef* result = nullptr;
    };
    Frame frame;
    // The unit running now, and where the running parser's tokenizer would
    // stand: the end of the token it consumed last, which error texts give.
    const TreeUnit* unit = nullptr;
    int cursor = 0;
    // Where the range a loop reads again starts, while it does: before its
    // first token is consumed the position is the range's start (-1: none).
    int replayStart = -1;
    // Expressions being evaluated, across calls: bounded so that deep trees
    // in deep calls stay within the native stack.
    int evaluationDepth = 0;

    class UnitSwitch;
    class Replay;
    class FrameSwitch;

    void at(const Node& node);
    CScriptException* wrapError(CScriptException* inner) const;
    std::string mismatch(int got, int expected, int position) const;
    void checkSkip(const Node& node) const;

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
    void runDeclaration(const Node& s);
    bool testCondition(const Node& e, bool live);
    bool isTrue(const Node& e);
    void discard(const Node& e, bool live);
    [[noreturn]] void raiseSyntaxError(const Node& s, bool live);
    [[noreturn]] void raiseLoopError(const Node& loop, const char* loopName);

    CScriptVarRef* evalAssignment(const Node& e);
    CScriptVarRef* evalAssign(const Node& e);
    CScriptVarRef* evalValue(const Node& e);
    CScriptVarRef* evalOtherValue(const Node& e);
    CScriptVarRef* evalLogic(const Node& e);
    CScriptVarRef* evalBinary(const Node& e);
    CScriptVarRef* lookupName(const Node& e);
    bool integerOperand(const Node& e, long long& value);
    bool integerResult(const Node& node, int levels, int& result);
    CScriptVarRef* evalChain(const Node& e, CScriptVar*& parent);
    CScriptVarRef* evalMember(const Node& e, TempRef& object, CScriptVar*& parent);
    CScriptVarRef* evalIndex(const Node& e, TempRef& object, CScriptVar*& parent);
    CScriptVarRef* evalCall(const Node& e, CScriptVarRef* callee, CScriptVar* parent);
    void bindArguments(const Node& e, CScriptVar* function, CScriptVar& scope);
    void runFunction(CScriptVar* function, CScriptVar* scope);
    CScriptVarRef* evalObject(const Node& e);
    CScriptVarRef* evalArray(const Node& e);
    CScriptVarRef* evalNew(const Node& e);
    CScriptVarRef* makeFunction(const Node& e);
    const TreeUnit& bodyOf(CScriptVar& function);
};

} // namespace veltscript

#endif
