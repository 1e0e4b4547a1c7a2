// The statements that leave others early or run them in turn: break and
// continue, labels, do-while, for-in, switch, try and throw. A break or
// continue travels as a return does, with live false, up to the statement
// it is meant for; a thrown value travels as a script error does, marked so
// that a catch gets the value itself.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "script/EntryOperations.h"
#include "script/RunGuards.h"
#include "script/TreeEvaluator.h"

namespace veltscript {

namespace {

// How long a "prototype" chain is followed (a chain may loop).
constexpr int MaxChain = 2000;

const char* const limitTexts[] = {"LOOP_ERROR", "Too much work", OutOfMemory, "Too much nesting",
                                  "Too much recursion"};

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The interpreter's limits end the run whatever try is around them, and so
// does a text that does not fit the grammar. An error a nested run wrapped
// ("Error ... at ...") is judged by what it wraps.
bool isCatchable(const std::string& errorText)
{
    std::string text = errorText;
    while (startsWith(text, "Error "))
        text = text.substr(6);
    for (const char* limit : limitTexts) {
        if (startsWith(text, limit))
            return false;
    }
    return !startsWith(errorText, "Got ");
}

bool hasLabel(const Node& loop, const std::string& label)
{
    return std::find(loop.names.begin(), loop.names.end(), label) != loop.names.end();
}

// What a thrown value says where nothing catches it.
std::string describeThrown(CScriptVar* value)
{
    if (value->isObject()) {
        CScriptVarRef* message = value->lookupChild("message");
        return message ? message->target->getString() : std::string("[object]");
    }
    if (value->isArray())
        return "[array]";
    return value->getString();
}

bool isArrayIndex(const std::string& name)
{
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name[0] == '0'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The names for (k in value) visits, in order: an array's indexes
// ascending, then its other members, an object's members as it holds them,
// a string's indexes; then what the "prototype" chain adds. The link itself
// is not listed, nor the parameters of a function on the chain, nor a
// built-in function.
void addOwnNames(CScriptVar* value, std::vector<std::string>& names)
{
    if (value->isString() && !value->firstRef) {
        for (size_t i = 0; i < value->textValue.size(); i++)
            names.push_back(std::to_string(i));
        return;
    }
    if (value->isFunction())
        return;
    size_t firstOther = names.size();
    if (value->isArray()) {
        std::vector<int> indexes;
        for (CScriptVarRef* r = value->firstRef; r; r = r->nextRef) {
            if (isArrayIndex(r->entryName))
                indexes.push_back(std::stoi(r->entryName));
        }
        std::sort(indexes.begin(), indexes.end());
        for (int i : indexes)
            names.push_back(std::to_string(i));
        firstOther = names.size();
    }
    for (CScriptVarRef* r = value->firstRef; r; r = r->nextRef) {
        // Built-in functions are not listed, as ES5's are not enumerable.
        if (r->entryName == "prototype" || (value->isArray() && isArrayIndex(r->entryName)) ||
            r->target->isNative() || !r->listed)
            continue;
        names.push_back(r->entryName);
    }
    (void)firstOther;
}

std::vector<std::string> forInNames(CScriptVar* value)
{
    std::vector<std::string> names;
    addOwnNames(value, names);
    CScriptVarRef* link = value->firstRef ? value->lookupChild("prototype") : nullptr;
    if (!link)
        return names;
    std::unordered_set<std::string> seen(names.begin(), names.end());
    for (int depth = 0; link && depth < MaxChain; depth++) {
        CScriptVar* proto = link->target;
        std::vector<std::string> more;
        addOwnNames(proto, more);
        for (std::string& name : more) {
            if (seen.insert(name).second)
                names.push_back(std::move(name));
        }
        link = proto->firstRef ? proto->lookupChild("prototype") : nullptr;
    }
    return names;
}

// Whether a name listed at the start is still there when its turn comes:
// one removed meanwhile is skipped.
bool stillHas(CScriptVar* value, const std::string& name)
{
    if (value->isString() && !value->firstRef)
        return true;
    for (int depth = 0; value && depth < MaxChain; depth++) {
        if (value->lookupChild(name))
            return true;
        CScriptVarRef* link = value->firstRef ? value->lookupChild("prototype") : nullptr;
        value = link ? link->target : nullptr;
    }
    return false;
}

// A case that is a string or integer literal, compared with === without
// making its value: 1 or 0, or -1 when it is no such literal.
int sameAsLiteral(CScriptVar* value, const Node& test)
{
    int kind = value->kindFlags & VK_KIND_MASK;
    if (test.kind == NodeKind::String)
        return kind == VK_STRING ? value->textValue == test.text : 0;
    if (test.kind == NodeKind::Integer)
        return kind == VK_INTEGER ? value->intValue == static_cast<int>(test.number) : 0;
    return -1;
}

} // namespace

void TreeEvaluator::runControl(const Node& s, bool& live)
{
    if (s.broken)
        raise(errorOf(s));  // new syntax that does not fit fails before it runs
    switch (s.kind) {
    case NodeKind::DoWhile:
        runDoWhile(s, live);
        break;
    case NodeKind::ForIn:
        runForIn(s, live);
        break;
    case NodeKind::Switch:
        runSwitch(s, live);
        break;
    case NodeKind::Try:
        runTry(s, live);
        break;
    case NodeKind::Throw:
        runThrow(s, live);
        break;
    case NodeKind::Labelled:
        runLabelled(s, live);
        break;
    default:
        runJump(s, live);
        break;
    }
}

// A break, continue or throw that left a loop's body (landJump): a break
// or continue meant for the loop is taken here; a jump meant for a
// statement around the loop leaves it.
bool TreeEvaluator::landPendingJump(const Node& loop, bool& live)
{
    if (jump == Jump::Throw || (jumpLabel && !hasLabel(loop, *jumpLabel)))
        return false;
    bool goesOn = jump == Jump::Continue;
    jump = Jump::None;
    jumpLabel = nullptr;
    live = true;
    return goesOn;
}

// jump := ('break' | 'continue') [ID] ';'
void TreeEvaluator::runJump(const Node& s, bool& live)
{
    jump = s.kind == NodeKind::Break ? Jump::Break : Jump::Continue;
    jumpLabel = s.text.empty() ? nullptr : &s.text;
    cursor = s.end;
    live = false;
}

// labelled := ID ':' statement
void TreeEvaluator::runLabelled(const Node& s, bool& live)
{
    runStatementOutside(*s.kids[0], live);
    if (!live && jump == Jump::Break && jumpLabel && *jumpLabel == s.text) {
        jump = Jump::None;
        jumpLabel = nullptr;
        live = true;
    }
}

// do := 'do' statement 'while' '(' assignment ')' [';']
void TreeEvaluator::runDoWhile(const Node& s, bool& live)
{
    const Node& body = *s.kids[0];
    const Node& condition = *s.kids[1];
    runStatementOutside(body, live);
    int rounds = engine.loopRoundLimit;
    for (;;) {
        if (!landJump(s, live) || !live)
            return;
        if (rounds-- <= 0)
            raiseLoopError(s, "DO");
        bool cond = false;
        {
            Replay again(*this, condition);
            cond = testCondition(condition, live, ')');
        }
        if (!cond || throwing())
            return;
        Replay again(*this, body);
        runStatementOutside(body, live);
    }
}

// for-in := 'for' '(' ['var'] ID 'in' assignment ')' statement
void TreeEvaluator::runForIn(const Node& s, bool& live)
{
    TempRef object;
    {
        HeldTemporariesScope held(&engine);
        try {
            object.reset(evalOutside(*s.kids[0]));
        } catch (const StopAtBlock& stop) {
            raiseAtBlock(stop, ')');
        }
        object.reset(newTemporary(object->target));  // the value, whatever entry led to it
    }
    if (throwing())
        return;
    CScriptVar* value = object->target;
    std::vector<std::string> names = forInNames(value);
    CScriptVarRef* variable = loopVariable(s);
    const Node& body = *s.kids[1];
    int rounds = engine.loopRoundLimit;
    for (const std::string& name : names) {
        if (!stillHas(value, name))
            continue;
        if (rounds-- <= 0)
            raiseLoopError(s, "FOR");
        variable->rebind(new CScriptVar(name));
        Replay again(*this, body);
        runStatementOutside(body, live);
        if (!landJump(s, live) || !live)
            return;
    }
}

// The entry the names are stored in: declared in the innermost scope with
// 'var', else the name where it is found, or a new global.
CScriptVarRef* TreeEvaluator::loopVariable(const Node& s)
{
    if (s.op == 1)
        return engine.scopeStack.back()->lookupOrAddChild(s.text);
    Node name(NodeKind::Name);
    name.text = s.text;
    name.nameBit = s.nameBit;
    CScriptVarRef* found = lookupOutside(name);
    return found ? found : engine.globalObject->setChild(s.text, nullptr);
}

// switch := 'switch' '(' assignment ')' '{' { case } '}'
// The cases are compared with === in order; the statements run from the
// one that matches (or default) on, until a break.
void TreeEvaluator::runSwitch(const Node& s, bool& live)
{
    TempRef value;
    size_t chosen = 0;
    size_t fallback = 0;
    {
        HeldTemporariesScope held(&engine);
        try {
            value.reset(evalOutside(*s.kids[0]));
            value.reset(newTemporary(value->target));
            for (size_t i = 1; i < s.kids.size() && !chosen && !throwing(); i++) {
                const Node& c = *s.kids[i];
                if (c.op == 1) {
                    fallback = i;
                    continue;
                }
                int literal = sameAsLiteral(value->target, *c.kids[0]);
                if (literal >= 0) {
                    chosen = literal ? i : 0;
                    continue;
                }
                TempRef test(evalOutside(*c.kids[0]));
                std::unique_ptr<CScriptVar> same(value->target->applyOperator(test->target, TOK_STRICT_EQ));
                if (same->getInt())
                    chosen = i;
            }
        } catch (const StopAtBlock& stop) {
            raiseAtBlock(stop, ':');
        }
    }
    if (throwing())
        return;
    if (!chosen)
        chosen = fallback;
    if (!chosen)
        return;
    for (size_t i = chosen; i < s.kids.size(); i++) {
        runStatementsFrom(s.kids[i]->kids, 1, live);
        if (!live) {
            if (jump == Jump::Break && !jumpLabel) {
                jump = Jump::None;
                live = true;
            }
            return;
        }
    }
}

// throw := 'throw' assignment ';'
void TreeEvaluator::runThrow(const Node& s, bool& live)
{
    TempRef value;
    try {
        value.reset(evalOutside(*s.kids[0]));
    } catch (const StopAtBlock& stop) {
        raiseAtBlock(stop, ';');
    }
    live = false;
    if (throwing())
        return;  // a call in the value threw first
    cursor = s.kids[0]->end;
    thrown.reset(newTemporary(value->target));
    jump = Jump::Throw;
    jumpLabel = nullptr;
}

// The error a throw that nothing caught ends the run with.
CScriptException* TreeEvaluator::uncaughtError()
{
    std::string text = "Uncaught " + describeThrown(thrown->target);
    thrown.reset(nullptr);
    jump = Jump::None;
    jumpLabel = nullptr;
    return new CScriptException(text);
}

void TreeEvaluator::raiseUncaught()
{
    if (throwing())
        throw uncaughtError();
}

// try := 'try' block [ 'catch' '(' ID ')' block ] [ 'finally' block ]
void TreeEvaluator::runTry(const Node& s, bool& live)
{
    const Node* catchBlock = (s.op & 1) ? s.kids[1].get() : nullptr;
    const Node* finallyBlock = (s.op & 2) ? s.kids.back().get() : nullptr;
    CScriptException* passing = nullptr;  // what the finally block passes on
    bool caught = false;
    try {
        runBlockOutside(*s.kids[0], live);
    } catch (CScriptException* e) {
        if (!isCatchable(e->errorText))
            throw;
        if (!catchBlock) {
            passing = e;
        } else {
            caught = true;
            TempRef value(errorObject(e));
            try {
                runCatch(s, value, live);
            } catch (CScriptException* again) {
                if (!finallyBlock || !isCatchable(again->errorText))
                    throw;
                passing = again;
            }
        }
    }
    if (throwing() && catchBlock && !caught) {
        TempRef value(thrown.release());
        jump = Jump::None;
        live = true;
        try {
            runCatch(s, value, live);
        } catch (CScriptException* again) {
            if (!finallyBlock || !isCatchable(again->errorText))
                throw;
            passing = again;
        }
    }
    if (finallyBlock)
        runFinally(*finallyBlock, live, passing);
    else if (passing)
        throw passing;
}

// The caught value bound to the catch's name in the innermost scope while
// its block runs; what the name held before comes back after.
void TreeEvaluator::runCatch(const Node& s, TempRef& value, bool& live)
{
    CScriptVar* scope = engine.scopeStack.back();
    struct Binding {
        CScriptVar* scope;
        CScriptVarRef* entry;
        TempRef before;
        ~Binding()
        {
            if (before.get())
                entry->rebind(before->target);
            else
                scope->dropChild(entry);
        }
    } binding{scope, scope->lookupChild(s.text, s.nameBit), TempRef()};
    if (binding.entry) {
        binding.before.reset(newTemporary(binding.entry->target));
        binding.entry->rebind(value->target);
    } else {
        binding.entry = scope->appendChild(s.text, value->target);
    }
    runBlockOutside(*s.kids[1], live);
}

// What a catch receives for an error of the interpreter: an object with
// its text, line and column.
CScriptVarRef* TreeEvaluator::errorObject(CScriptException* error)
{
    std::unique_ptr<CScriptException> owned(error);
    CScriptVar* object = new CScriptVar("", VK_OBJECT);
    CScriptVarRef* result = newTemporary(object);
    int line = 0, column = 0;
    unit->positions->findPosition(cursor, line, column);
    object->appendChild("message", new CScriptVar(error->errorText));
    object->appendChild("line", new CScriptVar(line));
    object->appendChild("col", new CScriptVar(column));
    return result;
}

// finally := 'finally' block: runs however the try was left, except by a
// limit. Left normally, the way the try was left goes on; a jump, return,
// throw or error of its own replaces it.
void TreeEvaluator::runFinally(const Node& block, bool& live, CScriptException* passing)
{
    std::unique_ptr<CScriptException> pending(passing);
    Jump savedJump = jump;
    const std::string* savedLabel = jumpLabel;
    TempRef savedThrown(thrown.release());
    bool savedLive = live;
    jump = Jump::None;
    jumpLabel = nullptr;
    bool own = true;
    runBlockOutside(block, own);
    if (!own) {  // a break, continue, return or throw of its own
        live = false;
        return;
    }
    jump = savedJump;
    jumpLabel = savedLabel;
    thrown.reset(savedThrown.release());
    live = savedLive;
    if (pending)
        throw pending.release();
}

} // namespace veltscript
