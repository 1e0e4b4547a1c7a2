// The expression grammar, evaluated while it is parsed. Every parse function
// returns an entry: a variable or member of some value (in a tree), or a
// temporary that its caller owns.
#include <cstdio>
#include <memory>

#include "script/EntryOperations.h"
#include "script/ParseGuards.h"
#include "script/Tokenizer.h"
#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// The binary and postfix operators by grammar level. Every operand passes
// every level, and each asks whether the token after it is one of its
// operators: one table look-up each instead of a row of comparisons.
enum OperatorClass : unsigned char {
    OP_ASSIGN = 1,          // '=' '+=' '-='
    OP_LOGIC = 2,           // '&' '|' '^' '&&' '||'
    OP_COMPARISON = 4,      // '==' '===' '!=' '!==' '<=' '>=' '<' '>'
    OP_ADDITIVE = 8,        // '+' '-' '++' '--'
    OP_MULTIPLICATIVE = 16  // '*' '/' '%'
};

// Indexed by the kind's low nine bits: negative character kinds land above
// every named kind (TOK_KW_NEW < 384), where the table holds no operator.
constexpr int OPERATOR_TABLE_SIZE = 512;
static_assert(TOK_KW_NEW < OPERATOR_TABLE_SIZE - 128, "negative kinds must not meet named ones");

struct OperatorTable {
    unsigned char classes[OPERATOR_TABLE_SIZE] = {};

    constexpr OperatorTable()
    {
        classes['='] = classes[TOK_ADD_ASSIGN] = classes[TOK_SUB_ASSIGN] = OP_ASSIGN;
        classes['&'] = classes['|'] = classes['^'] = classes[TOK_AND_AND] = classes[TOK_OR_OR] = OP_LOGIC;
        classes[TOK_EQ] = classes[TOK_STRICT_EQ] = classes[TOK_NE] = classes[TOK_STRICT_NE] = OP_COMPARISON;
        classes[TOK_LE] = classes[TOK_GE] = classes['<'] = classes['>'] = OP_COMPARISON;
        classes['+'] = classes['-'] = classes[TOK_INC] = classes[TOK_DEC] = OP_ADDITIVE;
        classes['*'] = classes['/'] = classes['%'] = OP_MULTIPLICATIVE;
    }
};

constexpr OperatorTable operatorTable;

inline bool hasOperatorClass(int kind, OperatorClass c)
{
    return operatorTable.classes[static_cast<unsigned>(kind) & (OPERATOR_TABLE_SIZE - 1)] & c;
}

bool isLogicOperator(int kind)
{
    return hasOperatorClass(kind, OP_LOGIC);
}

bool isComparisonOperator(int kind)
{
    return hasOperatorClass(kind, OP_COMPARISON);
}

const std::string returnName = "return";

bool isPlainOperand(int kind)
{
    return kind == TOK_IDENT || kind == TOK_INT || kind == TOK_FLOAT || kind == TOK_STRING || kind == TOK_KW_TRUE ||
           kind == TOK_KW_FALSE || kind == TOK_KW_NULL || kind == TOK_KW_UNDEFINED;
}

} // namespace

// The grammar levels that only pass an operand on when no operator of theirs
// follows are inlined into the level above: every operand goes through all
// of them. Not in unoptimized or sanitizer builds, whose frames do not share
// slots: one frame holding every level would overflow the native stack
// before the nesting limit.
#if defined(__OPTIMIZE__) && !VELT_ADDRESS_SANITIZER
#define GRAMMAR_LEVEL __attribute__((always_inline)) inline
#else
#define GRAMMAR_LEVEL inline
#endif

// A function's children are its parameters, so a missing member there is a
// detached undefined value (assigning to it changes nothing), not a new
// parameter.
CScriptVarRef* memberForWrite(CScriptVar* object, const std::string& name)
{
    CScriptVarRef* child = object->lookupChild(name);
    if (child)
        return child;
    if (object->isFunction())
        return newTemporary(new CScriptVar());
    return object->appendChild(name, nullptr);
}

// assignment := logic [ ('=' | '+=' | '-=') assignment ]
CScriptVarRef* CScriptEngine::parseAssignment(bool& live)
{
    NestingGuard nesting(nestingDepth, MAX_NESTING_DEPTH, "Too much nesting", &nestingPeak);
    TempRef e(parseLogic(live));
    int op = tokenizer->tokenKind;
    if (!hasOperatorClass(op, OP_ASSIGN))
        return e.release();
    if (live && !e->inTree) {
        // A name no scope holds becomes a global, even inside a function.
        if (!e->entryName.empty())
            e.reset(globalObject->setChild(e->entryName, e->target));
        else
            writeOutput("Trying to assign to an un-named type\n");
    }
    tokenizer->expect(op);
    TempRef r(parseAssignment(live));
    if (live) {
        if (op == '=')
            e->rebindTo(r.get());
        else if (op != TOK_ADD_ASSIGN || !e->target->appendInPlace(r->target))
            assignResult(e.get(), r->target, op == TOK_ADD_ASSIGN ? '+' : '-');
    }
    return e.release();
}

// logic := comparison { ('&' | '|' | '^' | '&&' | '||') comparison }
GRAMMAR_LEVEL CScriptVarRef* CScriptEngine::parseLogic(bool& live)
{
    TempRef e(parseComparison(live));
    while (isLogicOperator(tokenizer->tokenKind)) {
        int op = tokenizer->tokenKind;
        tokenizer->expect(op);
        bool skip = false;
        bool boolean = false;
        if (op == TOK_AND_AND) {
            op = '&';
            boolean = true;
            skip = e->target->getInt() == 0;
        } else if (op == TOK_OR_OR) {
            op = '|';
            boolean = true;
            skip = e->target->getInt() != 0;
        }
        bool notLive = false;
        // A short-circuited '&&' or '||' leaves the left operand itself as the result.
        TempRef r(parseComparison(skip ? notLive : live));
        if (live && !skip) {
            if (boolean) {
                storeResult(e, new CScriptVar(e->target->getInt() != 0 ? 1 : 0));
                storeResult(r, new CScriptVar(r->target->getInt() != 0 ? 1 : 0));
            }
            combine(e, r, op, live);
        }
    }
    return e.release();
}

// comparison := additive { ('==' | '===' | '!=' | '!==' | '<=' | '>=' | '<' | '>') additive }
GRAMMAR_LEVEL CScriptVarRef* CScriptEngine::parseComparison(bool& live)
{
    TempRef e(parseAdditive(live));
    while (isComparisonOperator(tokenizer->tokenKind)) {
        int op = tokenizer->tokenKind;
        tokenizer->expect(op);
        TempRef r(parseAdditive(live));
        combine(e, r, op, live);
    }
    return e.release();
}

// additive := ['-'] multiplicative { ('+'|'-') multiplicative | '++' | '--' }
GRAMMAR_LEVEL CScriptVarRef* CScriptEngine::parseAdditive(bool& live)
{
    bool negate = false;
    if (tokenizer->tokenKind == '-') {
        tokenizer->expect('-');
        negate = true;
    }
    TempRef e(parseMultiplicative(live));
    if (negate && live) {
        CScriptVar zero(0);
        storeResult(e, zero.applyOperator(e->target, '-'));
    }
    for (;;) {
        int op = tokenizer->tokenKind;
        if (!hasOperatorClass(op, OP_ADDITIVE))
            return e.release();
        if (op == '+' || op == '-') {
            tokenizer->expect(op);
            TempRef r(parseMultiplicative(live));
            combine(e, r, op, live);
        } else {  // '++' or '--'
            tokenizer->expect(op);
            if (live) {
                CScriptVar one(1);
                assignResult(e.get(), &one, op == TOK_INC ? '+' : '-');
            }
        }
    }
}

// multiplicative := not { ('*' | '/' | '%') not }
GRAMMAR_LEVEL CScriptVarRef* CScriptEngine::parseMultiplicative(bool& live)
{
    TempRef e(parseNot(live));
    while (hasOperatorClass(tokenizer->tokenKind, OP_MULTIPLICATIVE)) {
        int op = tokenizer->tokenKind;
        tokenizer->expect(op);
        TempRef r(parseNot(live));
        combine(e, r, op, live);
    }
    return e.release();
}

// not := ['!'] primary
GRAMMAR_LEVEL CScriptVarRef* CScriptEngine::parseNot(bool& live)
{
    if (tokenizer->tokenKind != '!')
        return parsePrimary(live);
    tokenizer->expect('!');
    TempRef e(parsePrimary(live));
    if (live) {
        CScriptVar zero(0);
        storeResult(e, e->target->applyOperator(&zero, TOK_EQ));
    }
    return e.release();
}

CScriptVarRef* CScriptEngine::lookupInScopes(const std::string& name)
{
    return lookupInScopes(name, CScriptVar::nameBit(name));
}

// primary := '(' assignment ')' | 'true' | 'false' | 'null' | 'undefined' | INT | FLOAT | STRING
//          | object | array | function | new | ID postfix
CScriptVarRef* CScriptEngine::parsePrimary(bool& live)
{
    // Names and integers are most operands: they go first, in a frame that
    // holds nothing else.
    int kind = tokenizer->tokenKind;
    if (live && kind == TOK_IDENT) {
        CScriptVarRef* e = lookupInScopes(tokenizer->tokenText, tokenizer->tokenNameBit());
        if (!e)
            e = newTemporary(new CScriptVar(), tokenizer->tokenText);
        tokenizer->expect(TOK_IDENT);
        // A name alone needs none of the postfix chain's frame.
        int next = tokenizer->tokenKind;
        if (next != '(' && next != '.' && next != '[')
            return e;
        return parsePostfixes(e, live);
    }
    if (live && kind == TOK_INT) {
        CScriptVarRef* literal = newTemporary(new CScriptVar(static_cast<int>(tokenizer->tokenNumber())));
        tokenizer->expect(kind);
        return literal;
    }
    return parseOtherPrimary(live);
}

// Every operand but a name or an integer that runs (those are parsePrimary's).
CScriptVarRef* CScriptEngine::parseOtherPrimary(bool& live)
{
    int kind = tokenizer->tokenKind;
    if (!live && isPlainOperand(kind)) {
        // Code that is only parsed never looks at its operands' values.
        if (kind == TOK_IDENT)
            return parsePostfixChain(parseOnlyResult, live);
        tokenizer->expect(kind);
        return parseOnlyResult;
    }
    switch (kind) {
    case '(': {
        tokenizer->expect('(');
        TempRef e(parseAssignment(live));
        tokenizer->expect(')');
        return e.release();  // no postfix chain after parentheses, by design
    }
    case TOK_KW_TRUE:
    case TOK_KW_FALSE:
        tokenizer->expect(kind);
        return newTemporary(new CScriptVar(kind == TOK_KW_TRUE ? 1 : 0));
    case TOK_KW_NULL:
        tokenizer->expect(kind);
        return newTemporary(new CScriptVar("", VK_NULL));
    case TOK_KW_UNDEFINED:
        tokenizer->expect(kind);
        return newTemporary(new CScriptVar());
    case TOK_INT:
    case TOK_FLOAT: {
        double number = tokenizer->tokenNumber();
        CScriptVarRef* literal = newTemporary(kind == TOK_INT ? new CScriptVar(static_cast<int>(number))
                                                              : new CScriptVar(number));
        tokenizer->expect(kind);
        return literal;
    }
    case TOK_STRING: {
        CScriptVarRef* literal = newTemporary(new CScriptVar(tokenizer->tokenText));
        tokenizer->expect(kind);
        return literal;
    }
    case '{':
        return parseObjectLiteral(live);
    case '[':
        return parseArrayLiteral(live);
    case TOK_KW_FUNCTION: {
        CScriptVarRef* f = parseFunctionLiteral();
        if (!f->entryName.empty())
            writeOutput("Functions not defined at statement-level are not meant to have a name");
        return f;
    }
    case TOK_KW_NEW:
        return parseNew(live);
    default:
        // At the end of the input a missing operand is undefined; the
        // statement around it then fails with its own mismatch error.
        tokenizer->expect(TOK_END);
        return newTemporary(new CScriptVar());
    }
}

// object := '{' { (STRING | ID) ':' assignment [','] } '}'
CScriptVarRef* CScriptEngine::parseObjectLiteral(bool& live)
{
    CScriptVar* object = new CScriptVar("", VK_OBJECT);
    TempRef result(newTemporary(object));
    tokenizer->expect('{');
    while (tokenizer->tokenKind != '}') {
        std::string key = tokenizer->tokenText;
        tokenizer->expect(tokenizer->tokenKind == TOK_STRING ? TOK_STRING : TOK_IDENT);
        tokenizer->expect(':');
        TempRef v(parseAssignment(live));
        if (live)
            object->appendChild(key, v->target);
        if (tokenizer->tokenKind != '}')
            tokenizer->expect(',');
    }
    tokenizer->expect('}');
    return result.release();
}

// array := '[' { assignment [','] } ']'
CScriptVarRef* CScriptEngine::parseArrayLiteral(bool& live)
{
    CScriptVar* array = new CScriptVar("", VK_ARRAY);
    TempRef result(newTemporary(array));
    tokenizer->expect('[');
    int index = 0;
    while (tokenizer->tokenKind != ']') {
        TempRef v(parseAssignment(live));
        if (live)
            array->appendChild(std::to_string(index), v->target);
        if (tokenizer->tokenKind != ']')
            tokenizer->expect(',');
        index++;
    }
    tokenizer->expect(']');
    return result.release();
}

// postfix := ID { '(' arguments ')' | '.' ID | '[' additive ']' }
CScriptVarRef* CScriptEngine::parsePostfixChain(CScriptVarRef* start, bool& live)
{
    TempRef e(start);
    tokenizer->expect(TOK_IDENT);
    return parsePostfixes(e.release(), live);
}

// The postfixes after the name whose entry is start.
CScriptVarRef* CScriptEngine::parsePostfixes(CScriptVarRef* start, bool& live)
{
    TempRef e(start);
    CScriptVar* parent = nullptr;
    for (;;) {
        int kind = tokenizer->tokenKind;
        if (kind == '(' && live) {
            e.reset(parseCall(e.get(), parent));
        } else if (kind == '(') {
            skipCallArguments();
        } else if (kind == '.') {
            tokenizer->expect('.');
            if (live) {
                CScriptVar* object = e->target;
                const std::string& name = tokenizer->tokenText;
                CScriptVar* owner = object;
                CScriptVarRef* child = object->lookupChild(name, tokenizer->tokenNameBit());
                if (!child)
                    child = lookupInherited(object, name, owner);
                if (!child)
                    child = memberNotFound(object, name);
                holdValue(this, object);
                if (owner != object)
                    holdValue(this, owner);
                parent = object;
                e.reset(child);
            }
            tokenizer->expect(TOK_IDENT);
        } else if (kind == '[') {
            tokenizer->expect('[');
            TempRef index;
            {
                // An index nests expressions without passing an assignment.
                NestingGuard nesting(nestingDepth, MAX_NESTING_DEPTH, "Too much nesting", &nestingPeak);
                index.reset(parseAdditive(live));
            }
            tokenizer->expect(']');
            if (live) {
                CScriptVar* object = e->target;
                CScriptVarRef* child = memberForWrite(object, index->target->getString());
                holdValue(this, object);
                parent = object;
                e.reset(child);
            }
        } else {
            return e.release();
        }
    }
}

// arguments (parse only) := '(' { assignment [','] } ')' [ block ]
void CScriptEngine::skipCallArguments()
{
    bool notLive = false;
    tokenizer->expect('(');
    while (tokenizer->tokenKind != ')') {
        TempRef argument(parseAssignment(notLive));
        if (tokenizer->tokenKind != ')')
            tokenizer->expect(',');
    }
    tokenizer->expect(')');
    if (tokenizer->tokenKind == '{')
        parseBlock(notLive);  // a block right after skipped arguments is skipped with them
}

// call := '(' assignment { ',' assignment } ')'   (exactly one per parameter)
CScriptVarRef* CScriptEngine::parseCall(CScriptVarRef* callee, CScriptVar* parent)
{
    CScriptVar* function = callee->target;
    if (!function->isFunction())
        throw new CScriptException("Expecting '" + callee->entryName + "' to be a function");
    CScriptVarRef functionHold(function);  // the arguments may rebind the callee's entry
    tokenizer->expect('(');
    CScriptVar scope;  // nothing counts on it: it ends with the call
    scope.kindFlags = VK_FUNCTION;
    if (parent)
        scope.setChild("this", parent);
    // Exactly one argument per declared parameter. Their number is taken
    // before the arguments run, since those may add members to the function
    // value; the parameter entries themselves stay while functionHold does.
    int parameterCount = function->childCount;
    bool live = true;
    CScriptVarRef* parameter = function->firstRef;
    for (int i = 0; i < parameterCount && parameter; i++, parameter = parameter->nextRef) {
        TempRef argument(parseAssignment(live));
        bindArgument(scope, argument, parameter->entryName);
        if (tokenizer->tokenKind != ')')
            tokenizer->expect(',');
    }
    tokenizer->expect(')');
    // A native writes its result into "return"; a script function can only
    // rebind it, so until it does, the shared undefined value stands in.
    CScriptVar* placeholder = parseOnlyResult->target;
    CScriptVarRef* ret = scope.appendChild(returnName, function->isNative() ? nullptr : placeholder);
    {
        NestingGuard depth(callDepth, callDepthLimit, "Too much recursion");
        // The caller's scope is covered now: nothing adds to it until this
        // call's scope is gone.
        struct ScopePop {
            CScriptEngine* engine;
            uint64_t savedMask;
            ~ScopePop()
            {
                engine->scopeStack.pop_back();
                engine->middleScopesMask = savedMask;
            }
        } pop{this, middleScopesMask};
        if (scopeStack.size() > 1)
            middleScopesMask |= scopeStack.back()->nameMask;
        scopeStack.push_back(&scope);
        runFunction(function, &scope, live);
    }
    if (ret->target == placeholder)
        ret->rebind(new CScriptVar());  // no return ran: a fresh undefined
    CScriptVarRef* result = scope.releaseChild(ret);  // the unnamed result
    result->entryName.clear();
    return result;
}

void CScriptEngine::runFunction(CScriptVar* function, CScriptVar* scope, bool& live)
{
    if (function->isNative()) {
        if (function->nativeFn)
            function->nativeFn(scope, function->nativeData);
        return;
    }
    const std::string& text = function->textValue;  // a function's text is its body
    if (!function->bodyTokens || *function->bodyTokens->source != text)
        function->bodyTokens = cutTokens(text);
    CScriptTokenizer bodyTokenizer(function->bodyTokens);
    TokenizerSwap body(this, &bodyTokenizer, false);
    StrandedTokenizersScope stranded(this);
    parseBlock(live);
    live = true;
}

// new := 'new' ID [ '(' ')' ]
CScriptVarRef* CScriptEngine::parseNew(bool& live)
{
    tokenizer->expect(TOK_KW_NEW);
    TempRef result;
    if (live) {
        CScriptVarRef* classEntry = lookupInScopes(tokenizer->tokenText);
        if (classEntry) {
            // No constructor runs: the new object only inherits through "prototype".
            CScriptVar* object = new CScriptVar("", VK_OBJECT);
            result.reset(newTemporary(object));
            object->appendChild("prototype", classEntry->target);
        } else {
            writeOutput(tokenizer->tokenText.c_str() + std::string(" is not a valid class name"));
        }
    }
    if (!result.get())
        result.reset(newTemporary(new CScriptVar()));
    tokenizer->expect(TOK_IDENT);
    if (tokenizer->tokenKind == '(') {
        tokenizer->expect('(');
        tokenizer->expect(')');
    }
    return result.release();
}

// function := 'function' [ID] parameters block
CScriptVarRef* CScriptEngine::parseFunctionLiteral()
{
    sawFunctionLiteral = true;
    tokenizer->expect(TOK_KW_FUNCTION);
    std::string name;
    if (tokenizer->tokenKind == TOK_IDENT) {
        name = tokenizer->tokenText;
        tokenizer->expect(TOK_IDENT);
    }
    CScriptVar* function = new CScriptVar("", VK_FUNCTION);
    TempRef result(newTemporary(function, name));
    parseParameterList(function);
    int start = tokenizer->startPos;
    bool notLive = false;
    parseBlock(notLive);  // skipped by brace counting: the body is parsed at each call
    function->textValue = tokenizer->textSince(start);
    return result.release();
}

// parameters := '(' { ID [','] } ')'
void CScriptEngine::parseParameterList(CScriptVar* function)
{
    tokenizer->expect('(');
    while (tokenizer->tokenKind != ')') {
        function->setChild(tokenizer->tokenText, nullptr);  // a repeated name stays one parameter
        tokenizer->expect(TOK_IDENT);
        if (tokenizer->tokenKind != ')')
            tokenizer->expect(',');
    }
    tokenizer->expect(')');
}

CScriptVarRef* CScriptEngine::lookupInherited(CScriptVar* value, const std::string& name)
{
    CScriptVar* owner = nullptr;
    return lookupInherited(value, name, owner);
}

// A "prototype" chain that loops back on itself is followed once round.
// Member reads of objects come through here: the names' bits are taken
// once, and a chain of a few prototypes is remembered without allocating.
CScriptVarRef* CScriptEngine::lookupInherited(CScriptVar* value, const std::string& name, CScriptVar*& owner)
{
    static const std::string prototypeName = "prototype";
    static const uint64_t prototypeBit = CScriptVar::nameBit(prototypeName);
    const uint64_t bit = CScriptVar::nameBit(name);
    constexpr size_t Few = 8;
    CScriptVar* few[Few];
    size_t visitedCount = 0;
    std::vector<CScriptVar*> more;
    CScriptVarRef* found = nullptr;
    for (CScriptVarRef* p = value->lookupChild(prototypeName, prototypeBit); p && !found;
         p = p->target->lookupChild(prototypeName, prototypeBit)) {
        CScriptVar* proto = p->target;
        if (proto->onWalkPath)
            break;
        proto->onWalkPath = true;
        if (visitedCount < Few)
            few[visitedCount++] = proto;
        else
            more.push_back(proto);
        found = proto->lookupChild(name, bit);
        if (found)
            owner = proto;
    }
    for (size_t i = 0; i < visitedCount; i++)
        few[i]->onWalkPath = false;
    for (CScriptVar* proto : more)
        proto->onWalkPath = false;
    if (found)
        return found;
    CScriptVar* builtins[] = {value->isString() ? stringProto : nullptr, value->isArray() ? arrayProto : nullptr,
                              objectProto};
    for (CScriptVar* proto : builtins) {
        found = proto ? proto->lookupChild(name, bit) : nullptr;
        if (found) {
            owner = proto;
            return found;
        }
    }
    return nullptr;
}

} // namespace veltscript
