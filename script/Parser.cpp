// The grammar, read once into a tree. Each parse function accepts what the
// running parser accepts where it runs the code. A syntax error ends the
// statement list it stands in directly (the running parser meets it only
// when it gets there); one deeper inside a statement, and constructs the
// tree does not reproduce, leave the text to the running parser.
#include "script/Parser.h"

#include <algorithm>
#include <unordered_set>

#include "script/ParseGuards.h"
#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

class Parser {
public:
    explicit Parser(const TokenList& list) : list(list) {}

    // The statements of a text up to the first that fails, the expressions
    // of an evaluation, a function body.
    void parseStatements(std::vector<NodePtr>& items);
    void parseExpressions(std::vector<NodePtr>& items);
    void parseBody(std::vector<NodePtr>& items);

private:
    const TokenList& list;
    size_t index = 0;
    int depth = 0;
    // Where the token consumed last ends. Consuming the end of the text
    // moves it there too: it has a position of its own.
    int lastEnd = 0;

    const Token& token() const { return list.tokens[std::min(index, list.tokens.size() - 1)]; }
    int kind() const { return token().kind; }
    const std::string& text() const
    {
        static const std::string none;
        return token().textIndex >= 0 ? list.texts[size_t(token().textIndex)] : none;
    }
    int prevEnd() const { return lastEnd; }
    NodePtr start(NodeKind k) const;
    NodePtr finish(NodePtr node) const;
    NodePtr around(NodeKind k, NodePtr first) const;
    bool atEnd() const { return kind() == TOK_END; }
    void expect(int expected);
    NodePtr parseStatement();
    NodePtr parseBlock();
    NodePtr parseAssignment();
    void enter();
    void countBracesFrom(size_t open);
    [[noreturn]] void stopAt(NodePtr parsed, int expected);

    // Thrown when a statement ends in a syntax error, which it leaves in
    // stopped: the statement list it is directly in ends there; anywhere
    // deeper the text is left to the running parser.
    struct SyntaxStop {
        int level;
    };
    NodePtr stopped;

    void rejectBodyAtRangeEnd(const NodePtr& part) const;
    std::unordered_set<int> functionEnds;  // where function literals end
    void leave() { depth--; }

    NodePtr parseVar();
    NodePtr parseIf();
    NodePtr parseWhile();
    NodePtr parseFor();
    NodePtr parseReturn();
    NodePtr parseLogic();
    NodePtr parseComparison();
    NodePtr parseAdditive();
    NodePtr parseMultiplicative();
    NodePtr parseNot();
    NodePtr parsePrimary();
    NodePtr parseLiteral();
    NodePtr parsePostfixes(NodePtr e);
    NodePtr parseCall(NodePtr callee);
    NodePtr parseObject();
    NodePtr parseArray();
    NodePtr parseNew();
    NodePtr parseFunction();
};

int peakOf(const NodePtr& node)
{
    return node ? node->skipPeak : 0;
}

void Parser::expect(int expected)
{
    if (kind() != expected)
        throw TreeUnsupported{"syntax error: got " + CScriptTokenizer::tokenName(kind()) + " expected " +
                              CScriptTokenizer::tokenName(expected)};
    lastEnd = token().endPos;
    if (index + 1 < list.tokens.size())
        index++;
}

void Parser::enter()
{
    if (depth >= MAX_NESTING_DEPTH)
        throw TreeUnsupported{"nesting past the limit"};
    depth++;
}

// A loop reads its condition, iteration and body again as ranges of their
// own; a function literal that ends one keeps the rest of the whole text as
// its body there. Not reproduced yet.
void Parser::rejectBodyAtRangeEnd(const NodePtr& part) const
{
    if (functionEnds.count(part->end))
        throw TreeUnsupported{"a loop's part ending with a function literal"};
}

NodePtr Parser::start(NodeKind k) const
{
    NodePtr node(new Node(k));
    node->pos = token().startPos;
    node->prevEnd = prevEnd();
    node->firstToken = kind();
    return node;
}

// Operator chains nest in the tree where the grammar loops: a sum of many
// terms is as deep as it is long. The evaluator and the tree's own release
// recurse that deep, so very deep trees are left to the running parser.
constexpr int MAX_TREE_HEIGHT = 2000;

NodePtr Parser::finish(NodePtr node) const
{
    node->end = prevEnd();
    for (const NodePtr& kid : node->kids) {
        node->height = std::max(node->height, kid->height + 1);
        node->onlyParsedDiffers = node->onlyParsedDiffers || (kid->onlyParsedDiffers && node->kind != NodeKind::Block);
    }
    if (node->height > MAX_TREE_HEIGHT)
        throw TreeUnsupported{"a tree deeper than the evaluator recurses"};
    return node;
}

// A node whose first part is already parsed: it starts where that does.
NodePtr Parser::around(NodeKind k, NodePtr first) const
{
    NodePtr node(new Node(k));
    node->pos = first->pos;
    node->prevEnd = first->prevEnd;
    node->firstToken = first->firstToken;
    node->skipPeak = first->skipPeak;
    node->kids.push_back(std::move(first));
    return node;
}

// statement := expression ';' | block | ';' | var | if | while | for | return | function
NodePtr Parser::parseStatement()
{
    enter();
    NodePtr s;
    switch (kind()) {
    case TOK_IDENT:
    case TOK_INT:
    case TOK_FLOAT:
    case TOK_STRING:
    case '-':
        s = start(NodeKind::ExpressionStatement);
        s->kids.push_back(parseAssignment());
        s->skipPeak = peakOf(s->kids[0]);
        if (kind() != ';')
            stopAt(std::move(s->kids[0]), ';');
        expect(';');
        s = finish(std::move(s));
        break;
    case '{':
        s = parseBlock();
        s->skipPeak = 0;  // only parsed, a block is counted through by its braces
        break;
    case ';':
        s = start(NodeKind::Empty);
        expect(';');
        s = finish(std::move(s));
        break;
    case TOK_KW_VAR:
        s = parseVar();
        break;
    case TOK_KW_IF:
        s = parseIf();
        break;
    case TOK_KW_WHILE:
        s = parseWhile();
        break;
    case TOK_KW_FOR:
        s = parseFor();
        break;
    case TOK_KW_RETURN:
        s = parseReturn();
        break;
    case TOK_KW_FUNCTION:
        s = start(NodeKind::Declaration);
        s->kids.push_back(parseFunction());
        s = finish(std::move(s));
        break;
    default:
        s = start(NodeKind::End);
        if (!atEnd())
            stopAt(nullptr, TOK_END);
        expect(TOK_END);  // where the text ends is the position after it
        s = finish(std::move(s));
        break;
    }
    s->skipPeak += 1;
    leave();
    return s;
}

// block := '{' { statement } '}'
NodePtr Parser::parseBlock()
{
    NodePtr b = start(NodeKind::Block);
    size_t open = index;
    expect('{');
    while (!atEnd() && kind() != '}') {
        int level = depth;
        try {
            b->kids.push_back(parseStatement());
        } catch (const SyntaxStop& stop) {
            depth = level;
            if (stop.level != level + 1)
                throw;
            b->kids.push_back(std::move(stopped));
            countBracesFrom(open);
            return finish(std::move(b));
        }
    }
    if (atEnd()) {
        // Run, it fails here after its statements; only parsed, it ends quietly.
        b->errorGot = TOK_END;
        b->errorExpected = '}';
        b->errorPos = token().startPos;
        b->errorPrevEnd = prevEnd();
        return finish(std::move(b));
    }
    expect('}');
    return finish(std::move(b));
}

// A statement of this block fails: run, the block ends there with that
// error; only parsed, it is counted through by its braces, as here.
void Parser::countBracesFrom(size_t open)
{
    index = open;
    lastEnd = open > 0 ? list.tokens[open - 1].endPos : 0;
    for (int braces = 0; !atEnd();) {
        if (kind() == '{')
            braces++;
        if (kind() == '}')
            braces--;
        expect(kind());
        if (braces == 0)
            break;
    }
}

// Ends the statement being parsed with a syntax error at the current token:
// after what of it was parsed (the expression of an expression statement)
// has run, or before anything when it is null.
void Parser::stopAt(NodePtr parsed, int expected)
{
    NodePtr error = parsed ? around(NodeKind::SyntaxError, std::move(parsed)) : start(NodeKind::SyntaxError);
    error->errorGot = kind();
    error->errorExpected = expected;
    error->errorPos = token().startPos;
    error->errorPrevEnd = prevEnd();
    error->end = prevEnd();
    error->skipPeak = peakOf(error->kids.empty() ? stopped : error->kids[0]) + 1;
    stopped = std::move(error);
    throw SyntaxStop{depth};
}

// var := 'var' ID { '.' ID } [ '=' assignment ] ';'
NodePtr Parser::parseVar()
{
    NodePtr v = start(NodeKind::Var);
    expect(TOK_KW_VAR);
    v->names.push_back(text());
    expect(TOK_IDENT);
    while (kind() == '.') {
        expect('.');
        v->names.push_back(text());
        expect(TOK_IDENT);
    }
    if (kind() == '=') {
        expect('=');
        v->kids.push_back(parseAssignment());
        v->skipPeak = peakOf(v->kids[0]);
    }
    expect(';');
    return finish(std::move(v));
}

// if := 'if' '(' assignment ')' statement [ 'else' statement ]
NodePtr Parser::parseIf()
{
    NodePtr s = start(NodeKind::If);
    expect(TOK_KW_IF);
    expect('(');
    s->kids.push_back(parseAssignment());
    expect(')');
    s->kids.push_back(parseStatement());
    if (kind() == TOK_KW_ELSE) {
        expect(TOK_KW_ELSE);
        s->kids.push_back(parseStatement());
    }
    for (const NodePtr& kid : s->kids)
        s->skipPeak = std::max(s->skipPeak, peakOf(kid));
    return finish(std::move(s));
}

// while := 'while' '(' assignment ')' statement
NodePtr Parser::parseWhile()
{
    NodePtr s = start(NodeKind::While);
    expect(TOK_KW_WHILE);
    expect('(');
    s->kids.push_back(parseAssignment());
    expect(')');
    s->kids.push_back(parseStatement());
    s->skipPeak = std::max(peakOf(s->kids[0]), peakOf(s->kids[1]));
    rejectBodyAtRangeEnd(s->kids[0]);
    rejectBodyAtRangeEnd(s->kids[1]);
    return finish(std::move(s));
}

// for := 'for' '(' statement assignment ';' assignment ')' statement
NodePtr Parser::parseFor()
{
    NodePtr s = start(NodeKind::For);
    expect(TOK_KW_FOR);
    expect('(');
    s->kids.push_back(parseStatement());
    s->kids.push_back(parseAssignment());
    expect(';');
    s->kids.push_back(parseAssignment());
    expect(')');
    s->kids.push_back(parseStatement());
    for (const NodePtr& kid : s->kids)
        s->skipPeak = std::max(s->skipPeak, peakOf(kid));
    for (size_t part = 1; part < 4; part++)
        rejectBodyAtRangeEnd(s->kids[part]);
    return finish(std::move(s));
}

// return := 'return' [ assignment ] ';'
NodePtr Parser::parseReturn()
{
    NodePtr s = start(NodeKind::Return);
    expect(TOK_KW_RETURN);
    if (kind() != ';') {
        s->kids.push_back(parseAssignment());
        s->skipPeak = peakOf(s->kids[0]);
    }
    expect(';');
    return finish(std::move(s));
}

// assignment := logic [ ('=' | '+=' | '-=') assignment ]
NodePtr Parser::parseAssignment()
{
    enter();
    NodePtr e = parseLogic();
    int op = kind();
    if (op == '=' || op == TOK_ADD_ASSIGN || op == TOK_SUB_ASSIGN) {
        expect(op);
        e = around(NodeKind::Assign, std::move(e));
        e->op = op;
        e->kids.push_back(parseAssignment());
        e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
        e = finish(std::move(e));
    }
    e->skipPeak += 1;
    leave();
    return e;
}

bool isLogicKind(int kind)
{
    return kind == '&' || kind == '|' || kind == '^' || kind == TOK_AND_AND || kind == TOK_OR_OR;
}

bool isComparisonKind(int kind)
{
    return kind == TOK_EQ || kind == TOK_STRICT_EQ || kind == TOK_NE || kind == TOK_STRICT_NE || kind == TOK_LE ||
           kind == TOK_GE || kind == '<' || kind == '>';
}

// logic := comparison { ('&' | '|' | '^' | '&&' | '||') comparison }
NodePtr Parser::parseLogic()
{
    NodePtr e = parseComparison();
    while (isLogicKind(kind())) {
        int op = kind();
        expect(op);
        bool boolean = op == TOK_AND_AND || op == TOK_OR_OR;
        e = around(boolean ? NodeKind::Logic : NodeKind::Binary, std::move(e));
        e->op = op;
        e->kids.push_back(parseComparison());
        e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
        e = finish(std::move(e));
    }
    return e;
}

// comparison := additive { ('==' | '===' | '!=' | '!==' | '<=' | '>=' | '<' | '>') additive }
NodePtr Parser::parseComparison()
{
    NodePtr e = parseAdditive();
    while (isComparisonKind(kind())) {
        int op = kind();
        expect(op);
        e = around(NodeKind::Binary, std::move(e));
        e->op = op;
        e->kids.push_back(parseAdditive());
        e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
        e = finish(std::move(e));
    }
    return e;
}

// additive := ['-'] multiplicative { ('+'|'-') multiplicative | '++' | '--' }
NodePtr Parser::parseAdditive()
{
    NodePtr e;
    if (kind() == '-') {
        e = start(NodeKind::Negate);
        expect('-');
        e->kids.push_back(parseMultiplicative());
        e->skipPeak = peakOf(e->kids[0]);
        e = finish(std::move(e));
    } else {
        e = parseMultiplicative();
    }
    for (;;) {
        int op = kind();
        if (op == '+' || op == '-') {
            expect(op);
            e = around(NodeKind::Binary, std::move(e));
            e->op = op;
            e->kids.push_back(parseMultiplicative());
            e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
            e = finish(std::move(e));
        } else if (op == TOK_INC || op == TOK_DEC) {
            expect(op);
            e = around(NodeKind::Increment, std::move(e));
            e->op = op;
            e = finish(std::move(e));
        } else {
            return e;
        }
    }
}

// multiplicative := not { ('*' | '/' | '%') not }
NodePtr Parser::parseMultiplicative()
{
    NodePtr e = parseNot();
    while (kind() == '*' || kind() == '/' || kind() == '%') {
        int op = kind();
        expect(op);
        e = around(NodeKind::Binary, std::move(e));
        e->op = op;
        e->kids.push_back(parseNot());
        e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
        e = finish(std::move(e));
    }
    return e;
}

// not := ['!'] primary
NodePtr Parser::parseNot()
{
    if (kind() != '!')
        return parsePrimary();
    NodePtr e = start(NodeKind::Not);
    expect('!');
    e->kids.push_back(parsePrimary());
    e->skipPeak = peakOf(e->kids[0]);
    return finish(std::move(e));
}

// primary := '(' assignment ')' | 'true' | 'false' | 'null' | 'undefined' | INT | FLOAT | STRING
//          | object | array | function | new | ID postfix
NodePtr Parser::parsePrimary()
{
    switch (kind()) {
    case TOK_IDENT: {
        NodePtr e = start(NodeKind::Name);
        e->text = text();
        e->nameBit = list.nameBits[size_t(token().textIndex)];
        expect(TOK_IDENT);
        return parsePostfixes(finish(std::move(e)));
    }
    case '(': {
        NodePtr e = start(NodeKind::Group);
        expect('(');
        e->kids.push_back(parseAssignment());
        e->skipPeak = peakOf(e->kids[0]);
        expect(')');
        return finish(std::move(e));  // no postfix chain after parentheses, by design
    }
    case '{':
        return parseObject();
    case '[':
        return parseArray();
    case TOK_KW_FUNCTION: {
        NodePtr f = parseFunction();
        f->onlyParsedDiffers = !f->label.empty();
        return f;
    }
    case TOK_KW_NEW:
        return parseNew();
    default:
        return parseLiteral();
    }
}

// literal := 'true' | 'false' | 'null' | 'undefined' | INT | FLOAT | STRING | (the end: undefined)
NodePtr Parser::parseLiteral()
{
    int k = kind();
    NodePtr e;
    switch (k) {
    case TOK_KW_TRUE:
    case TOK_KW_FALSE:
        e = start(NodeKind::Boolean);
        e->number = k == TOK_KW_TRUE ? 1 : 0;
        break;
    case TOK_KW_NULL:
        e = start(NodeKind::Null);
        break;
    case TOK_KW_UNDEFINED:
        e = start(NodeKind::Undefined);
        break;
    case TOK_INT:
    case TOK_FLOAT:
        e = start(k == TOK_INT ? NodeKind::Integer : NodeKind::Real);
        e->number = list.numbers[size_t(token().textIndex)];
        break;
    case TOK_STRING:
        e = start(NodeKind::String);
        e->text = text();
        break;
    default:
        // At the end of the input a missing operand is undefined; the
        // statement around it then fails with its own mismatch error.
        e = start(NodeKind::Undefined);
        expect(TOK_END);
        return finish(std::move(e));
    }
    expect(k);
    return finish(std::move(e));
}

// postfix := ID { '(' arguments ')' | '.' ID | '[' additive ']' }
NodePtr Parser::parsePostfixes(NodePtr e)
{
    for (;;) {
        if (kind() == '(') {
            e = parseCall(std::move(e));
        } else if (kind() == '.') {
            expect('.');
            e = around(NodeKind::Member, std::move(e));
            e->text = text();
            e->nameBit = token().textIndex >= 0 ? list.nameBits[size_t(token().textIndex)] : 1;
            expect(TOK_IDENT);
            e = finish(std::move(e));
        } else if (kind() == '[') {
            expect('[');
            e = around(NodeKind::Index, std::move(e));
            enter();  // an index nests expressions without passing an assignment
            e->kids.push_back(parseAdditive());
            leave();
            e->skipPeak = std::max(e->skipPeak, 1 + peakOf(e->kids[1]));
            expect(']');
            e = finish(std::move(e));
        } else {
            return e;
        }
    }
}

// arguments := '(' { assignment ( ',' | before ')' ) } ')'   (their number is checked when called)
NodePtr Parser::parseCall(NodePtr callee)
{
    NodePtr c = around(NodeKind::Call, std::move(callee));
    expect('(');
    while (kind() != ')') {
        c->kids.push_back(parseAssignment());
        c->skipPeak = std::max(c->skipPeak, peakOf(c->kids.back()));
        if (kind() != ')')
            expect(',');
    }
    // Where the arguments end: a call with too few fails at this token.
    c->closePos = token().startPos;
    c->closePrevEnd = prevEnd();
    expect(')');
    c->onlyParsedDiffers = kind() == '{';
    return finish(std::move(c));
}

// object := '{' { (STRING | ID) ':' assignment [','] } '}'
NodePtr Parser::parseObject()
{
    NodePtr o = start(NodeKind::Object);
    expect('{');
    while (kind() != '}') {
        o->names.push_back(text());
        expect(kind() == TOK_STRING ? TOK_STRING : TOK_IDENT);
        expect(':');
        o->kids.push_back(parseAssignment());
        o->skipPeak = std::max(o->skipPeak, peakOf(o->kids.back()));
        if (kind() != '}')
            expect(',');
    }
    expect('}');
    return finish(std::move(o));
}

// array := '[' { assignment [','] } ']'
NodePtr Parser::parseArray()
{
    NodePtr a = start(NodeKind::Array);
    expect('[');
    while (kind() != ']') {
        a->kids.push_back(parseAssignment());
        a->skipPeak = std::max(a->skipPeak, peakOf(a->kids.back()));
        if (kind() != ']')
            expect(',');
    }
    expect(']');
    return finish(std::move(a));
}

// new := 'new' ID [ '(' ')' ]
NodePtr Parser::parseNew()
{
    NodePtr n = start(NodeKind::New);
    expect(TOK_KW_NEW);
    n->text = text();
    expect(TOK_IDENT);
    if (kind() == '(') {
        expect('(');
        expect(')');
    }
    return finish(std::move(n));
}

// function := 'function' [ID] parameters block   (the block kept as text, read when called)
// parameters := '(' { ID [','] } ')'
NodePtr Parser::parseFunction()
{
    NodePtr f = start(NodeKind::Function);
    expect(TOK_KW_FUNCTION);
    if (kind() == TOK_IDENT) {
        f->label = text();
        expect(TOK_IDENT);
    }
    expect('(');
    while (kind() != ')') {
        f->names.push_back(text());
        expect(TOK_IDENT);
        if (kind() != ')')
            expect(',');
    }
    expect(')');
    int bodyStart = token().startPos;
    // Only counted through by its braces: the body is parsed when called.
    expect('{');
    for (int braces = 1; !atEnd() && braces > 0;) {
        if (kind() == '{')
            braces++;
        if (kind() == '}')
            braces--;
        expect(kind());
    }
    const std::string& source = *list.source;
    int last = prevEnd();
    functionEnds.insert(last);
    if (last + 1 >= list.rangeEnd)
        f->text = source.substr(size_t(bodyStart));
    else
        f->text = source.substr(size_t(bodyStart), size_t(last + 1 - bodyStart));
    return finish(std::move(f));
}

void Parser::parseStatements(std::vector<NodePtr>& items)
{
    while (!atEnd()) {
        try {
            items.push_back(parseStatement());
        } catch (const SyntaxStop& stop) {
            if (stop.level != 1)
                throw TreeUnsupported{"a syntax error inside a statement"};
            items.push_back(std::move(stopped));
            return;
        }
    }
}

// body := block   (what follows its '}' is not read)
void Parser::parseBody(std::vector<NodePtr>& items)
{
    try {
        items.push_back(parseBlock());
    } catch (const SyntaxStop&) {
        throw TreeUnsupported{"a syntax error inside a statement"};
    }
}

// An operand can start with these; any other token fails where it stands.
bool startsOperand(int kind)
{
    switch (kind) {
    case TOK_IDENT: case TOK_INT: case TOK_FLOAT: case TOK_STRING: case TOK_KW_TRUE: case TOK_KW_FALSE:
    case TOK_KW_NULL: case TOK_KW_UNDEFINED: case TOK_KW_FUNCTION: case TOK_KW_NEW: case TOK_END:
    case '(': case '{': case '[': case '-': case '!':
        return true;
    default:
        return false;
    }
}

// expressions := assignment { ';' assignment }
void Parser::parseExpressions(std::vector<NodePtr>& items)
{
    try {
        do {
            if (!startsOperand(kind()))
                stopAt(nullptr, TOK_END);
            items.push_back(parseAssignment());
            if (!atEnd() && kind() != ';')
                stopAt(std::move(items.back()), ';');
            if (!atEnd())
                expect(';');
        } while (!atEnd());
    } catch (const SyntaxStop&) {
        if (!items.empty() && !items.back())
            items.pop_back();
        items.push_back(std::move(stopped));
    }
}

} // namespace

namespace {

bool holdsStatements(NodeKind kind)
{
    return kind == NodeKind::Block || kind == NodeKind::If || kind == NodeKind::While || kind == NodeKind::For;
}

// Fills in skipRun and skipRunPeak of the statements of every block below
// nodes (and of nodes, when they are a list of statements), from the end of
// each list backwards. Expressions hold no statements: a function literal's
// body is parsed at its first call.
void summarizeSkips(std::vector<NodePtr>& nodes, bool statements)
{
    int run = 0;
    int peak = 0;
    for (auto s = nodes.rbegin(); s != nodes.rend(); ++s) {
        Node& node = **s;
        if (holdsStatements(node.kind))
            summarizeSkips(node.kids, node.kind == NodeKind::Block);
        if (!statements)
            continue;
        if (node.kind == NodeKind::SyntaxError || node.onlyParsedDiffers) {
            run = 0;
            peak = 0;
        } else {
            run++;
            peak = std::max(peak, node.skipPeak);
        }
        node.skipRun = run;
        node.skipRunPeak = peak;
    }
}

} // namespace

std::unique_ptr<TreeUnit> parseUnit(const std::string& text, UnitShape shape)
{
    std::unique_ptr<TreeUnit> unit(new TreeUnit);
    unit->tokens = cutTokens(text);
    unit->positions.reset(new CScriptTokenizer(unit->tokens));
    Parser parser(*unit->tokens);
    switch (shape) {
    case UnitShape::Statements:
        parser.parseStatements(unit->items);
        break;
    case UnitShape::Expressions:
        parser.parseExpressions(unit->items);
        break;
    case UnitShape::Body:
        parser.parseBody(unit->items);
        break;
    }
    summarizeSkips(unit->items, shape == UnitShape::Statements);
    return unit;
}

} // namespace veltscript
