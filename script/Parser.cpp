// The grammar, read once into a tree. Each parse function accepts what the
// language accepts in code that is only parsed (which takes a block after a
// call along); the tree evaluator stops where a run would not. A
// syntax error leaves every node on the way to it broken (Tree.h); the
// statement list it stands in ends there, and a block around it is then
// counted through by its braces, as code only parsed reads it.
#include "script/Parser.h"

#include <algorithm>

#include "script/ParseGuards.h"
#include "script/RegExpLiteral.h"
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
    const Token& ahead(size_t n) const { return list.tokens[std::min(index + n, list.tokens.size() - 1)]; }
    // Whether the token n ahead is the name word (the statements and
    // operators written as words stay names everywhere else).
    bool isWord(size_t n, const char* word) const
    {
        const Token& t = ahead(n);
        return t.kind == TOK_IDENT && list.texts[size_t(t.textIndex)] == word;
    }
    bool closingParenthesisBefore(size_t n, int follower) const;
    int statementWord() const;

    // What break and continue may leave here: loops and switches around the
    // statement in this text (a function body is a text of its own), and
    // the labels around it, each with whether it labels a loop.
    int loops = 0;
    int breakables = 0;
    std::vector<std::pair<std::string, bool>> labelsAround;
    std::vector<std::string> pendingLabels;  // for the loop a label stands before
    struct Inside {
        int& counter;
        explicit Inside(int& counter) : counter(counter) { counter++; }
        ~Inside() { counter--; }
    };
    int kind() const { return token().kind; }
    const std::string& text() const
    {
        static const std::string none;
        return token().textIndex >= 0 ? list.texts[size_t(token().textIndex)] : none;
    }
    int prevEnd() const { return lastEnd; }
    NodePtr start(NodeKind k) const;
    NodePtr finish(NodePtr node) const;
    NodePtr finishNesting(NodePtr node) const;
    NodePtr around(NodeKind k, NodePtr first) const;
    bool atEnd() const { return kind() == TOK_END; }
    void expect(int expected);
    NodePtr parseStatement();
    NodePtr parseBlock();
    NodePtr parseAssignment();
    void enter();
    void countBracesFrom(size_t open);
    void countBraces();

    // Thrown where the text stops fitting, with the error in stopped; every
    // parse function it passes adds what it built (build, below).
    struct SyntaxStop {};
    NodePtr stopped;
    [[noreturn]] void fail(int expected, bool inPlaceOfToken);
    template <class Parts>
    void build(NodePtr& node, Parts parts, bool guardedLevel = false);

    void leave() { depth--; }

    NodePtr parseVar();
    NodePtr parseVarItem(bool& more);
    NodePtr parseIf();
    NodePtr parseWhile(std::vector<std::string> labels);
    NodePtr parseFor(std::vector<std::string> labels);
    NodePtr parseForIn(NodePtr s);
    NodePtr parseDoWhile(std::vector<std::string> labels);
    NodePtr parseSwitch();
    NodePtr parseCase(bool& seenDefault);
    NodePtr parseTry();
    NodePtr parseThrow();
    NodePtr parseJump();
    NodePtr parseLabelled(std::vector<std::string>& labels);
    NodePtr parseExpressionStatement();
    NodePtr parseReturn();
    NodePtr parseConditional();
    NodePtr parseShift();
    NodePtr parseLogic();
    NodePtr parseComparison();
    NodePtr parseAdditive();
    NodePtr parseMultiplicative();
    NodePtr parseNot();
    NodePtr parseOperand();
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
        fail(expected, true);
    lastEnd = token().endPos;
    if (index + 1 < list.tokens.size())
        index++;
}

// Past the limit the text is not parsed further: a run passes the limit
// before it gets there, and a block around
// it is counted through by its braces where it is only parsed.
void Parser::enter()
{
    if (depth >= MAX_NESTING_DEPTH) {
        NodePtr limit = start(NodeKind::SyntaxError);
        limit->guarded = true;
        limit->broken = true;
        limit->nestingLimit = true;
        limit->end = prevEnd();
        stopped = std::move(limit);
        throw SyntaxStop{};
    }
    depth++;
}

// The error at the current token: the one expected there (inPlaceOfToken),
// or an operand or a statement that cannot start with it.
void Parser::fail(int expected, bool inPlaceOfToken)
{
    NodePtr error = start(NodeKind::SyntaxError);
    error->broken = true;
    error->inPlaceOfToken = inPlaceOfToken;
    error->errorGot = kind();
    error->errorExpected = expected;
    error->errorPos = token().startPos;
    error->errorPrevEnd = prevEnd();
    error->end = prevEnd();
    stopped = std::move(error);
    throw SyntaxStop{};
}

// Runs parts, which build node; when the text stops fitting inside them,
// node is kept as far as it got, broken, with the failed part as its last
// kid, and goes on up in its place.
// A level that counts nesting (guardedLevel) marks what goes up from it.
template <class Parts>
void Parser::build(NodePtr& node, Parts parts, bool guardedLevel)
{
    try {
        parts();
    } catch (const SyntaxStop&) {
        if (node) {
            node->broken = true;
            node->end = stopped->end;
            node->kids.push_back(std::move(stopped));
            stopped = std::move(node);
        }
        if (guardedLevel)
            stopped->guarded = true;
        throw;
    }
}

NodePtr Parser::start(NodeKind k) const
{
    NodePtr node(new Node(k));
    node->pos = token().startPos;
    node->prevEnd = prevEnd();
    node->firstToken = kind();
    return node;
}

// finish, for a node as deep as its deepest part, when it is only parsed.
NodePtr Parser::finishNesting(NodePtr node) const
{
    for (const NodePtr& kid : node->kids)
        node->skipPeak = std::max(node->skipPeak, peakOf(kid));
    return finish(std::move(node));
}

NodePtr Parser::finish(NodePtr node) const
{
    node->end = prevEnd();
    if (node->kind == NodeKind::Block)
        return node;
    for (const NodePtr& kid : node->kids) {
        node->skipEffects = node->skipEffects || kid->skipEffects;
        node->readsEnd = node->readsEnd || kid->readsEnd;
    }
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

// The statements that start with a word that is a name everywhere else.
enum StatementWord { NoWord, SwitchWord, TryWord, ThrowWord, LabelWord };

bool startsExpression(int kind)
{
    switch (kind) {
    case TOK_IDENT:
    case TOK_INT:
    case TOK_FLOAT:
    case TOK_STRING:
    case TOK_REGEXP:
    case '-':
    case '(':
    case '!':
    case '[':
    case '~':
    case TOK_INC:
    case TOK_DEC:
    case TOK_KW_NEW:
    case TOK_KW_TRUE:
    case TOK_KW_FALSE:
    case TOK_KW_NULL:
    case TOK_KW_UNDEFINED:
        return true;
    default:
        return false;
    }
}

// Whether the '(' n tokens ahead closes with a ')' that follower follows:
// "switch (x) {" is a switch, "switch (x);" still a call.
bool Parser::closingParenthesisBefore(size_t n, int follower) const
{
    int open = 0;
    for (size_t i = index + n; i < list.tokens.size(); i++) {
        int k = list.tokens[i].kind;
        if (k == TOK_END)
            return false;
        if (k == '(')
            open++;
        if (k == ')' && --open == 0)
            return i + 1 < list.tokens.size() && list.tokens[i + 1].kind == follower;
    }
    return false;
}

int Parser::statementWord() const
{
    if (kind() != TOK_IDENT)
        return NoWord;
    if (ahead(1).kind == ':')
        return LabelWord;
    if (isWord(0, "switch") && ahead(1).kind == '(' && closingParenthesisBefore(1, '{'))
        return SwitchWord;
    if (isWord(0, "try") && ahead(1).kind == '{')
        return TryWord;
    if (isWord(0, "throw") && (startsExpression(ahead(1).kind) || ahead(1).kind == '{' ||
                               ahead(1).kind == TOK_KW_FUNCTION))
        return ThrowWord;
    return NoWord;
}

// statement := expression ';' | block | ';' | var | if | while | do | for | return | function
//            | switch | try | throw | break | continue | ID ':' statement
NodePtr Parser::parseStatement()
{
    enter();
    std::vector<std::string> labels;
    labels.swap(pendingLabels);
    NodePtr s;
    build(s, [&] {
        switch (statementWord()) {
        case SwitchWord:
            s = parseSwitch();
            return;
        case TryWord:
            s = parseTry();
            return;
        case ThrowWord:
            s = parseThrow();
            return;
        case LabelWord:
            s = parseLabelled(labels);
            return;
        default:
            break;
        }
        switch (kind()) {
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
            s = parseWhile(std::move(labels));
            break;
        case TOK_KW_DO:
            s = parseDoWhile(std::move(labels));
            break;
        case TOK_KW_FOR:
            s = parseFor(std::move(labels));
            break;
        case TOK_KW_BREAK:
        case TOK_KW_CONTINUE:
            s = parseJump();
            break;
        case TOK_KW_RETURN:
            s = parseReturn();
            break;
        case TOK_KW_FUNCTION:
            s = start(NodeKind::Declaration);
            build(s, [&] { s->kids.push_back(parseFunction()); });
            s = finish(std::move(s));
            break;
        default:
            if (startsExpression(kind())) {
                s = parseExpressionStatement();
                break;
            }
            if (!atEnd())
                fail(TOK_END, false);
            s = start(NodeKind::End);
            s->readsEnd = true;
            expect(TOK_END);  // where the text ends is the position after it
            s = finish(std::move(s));
            break;
        }
    }, true);
    s->skipPeak += 1;
    s->guarded = true;
    leave();
    return s;
}

// expression-statement := assignment ';'
NodePtr Parser::parseExpressionStatement()
{
    NodePtr s = start(NodeKind::ExpressionStatement);
    build(s, [&] {
        s->kids.push_back(parseAssignment());
        s->skipPeak = peakOf(s->kids[0]);
        expect(';');
    });
    return finish(std::move(s));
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
        } catch (const SyntaxStop&) {
            depth = level;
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
        b->unreadEnd = index > 0 ? list.tokens[index - 1].endPos : 0;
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
    expect('{');
    countBraces();
}

// Past the '}' that closes a '{' just consumed, or to the end of the text.
void Parser::countBraces()
{
    for (int braces = 1; !atEnd() && braces > 0;) {
        if (kind() == '{')
            braces++;
        if (kind() == '}')
            braces--;
        expect(kind());
    }
}

// var := 'var' item { ',' item } ';'     item := ID { '.' ID } [ '=' assignment ]
// (each name is taken before it is checked to be one: a run makes it first;
// a single item stays a Var, as it always was)
NodePtr Parser::parseVar()
{
    bool more = false;
    NodePtr v = parseVarItem(more);
    if (!more)
        return v;
    NodePtr list = around(NodeKind::VarList, std::move(v));
    build(list, [&] {
        while (kind() == ',') {
            expect(',');
            bool unused = false;
            list->kids.push_back(parseVarItem(unused));
            list->skipPeak = std::max(list->skipPeak, peakOf(list->kids.back()));
        }
        expect(';');
    });
    return finish(std::move(list));
}

// The first item of a var statement starts with 'var', which it consumes;
// one that a ',' follows leaves it to the list (more).
NodePtr Parser::parseVarItem(bool& more)
{
    NodePtr v = start(NodeKind::Var);
    build(v, [&] {
        if (kind() == TOK_KW_VAR)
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
        if (kind() == ',') {
            more = true;
            return;
        }
        if (v->firstToken == TOK_KW_VAR)
            expect(';');
    });
    return finish(std::move(v));
}

// if := 'if' '(' assignment ')' statement [ 'else' statement ]
NodePtr Parser::parseIf()
{
    NodePtr s = start(NodeKind::If);
    build(s, [&] {
        expect(TOK_KW_IF);
        expect('(');
        s->kids.push_back(parseAssignment());
        expect(')');
        s->kids.push_back(parseStatement());
        if (kind() == TOK_KW_ELSE) {
            expect(TOK_KW_ELSE);
            s->kids.push_back(parseStatement());
        }
    });
    return finishNesting(std::move(s));
}

// while := 'while' '(' assignment ')' statement
NodePtr Parser::parseWhile(std::vector<std::string> labels)
{
    NodePtr s = start(NodeKind::While);
    s->names = std::move(labels);
    build(s, [&] {
        expect(TOK_KW_WHILE);
        expect('(');
        s->kids.push_back(parseAssignment());
        expect(')');
        Inside loop(loops), breakable(breakables);
        s->kids.push_back(parseStatement());
    });
    s->skipPeak = std::max(peakOf(s->kids[0]), peakOf(s->kids[1]));
    return finish(std::move(s));
}

// do := 'do' statement 'while' '(' assignment ')' [';']
NodePtr Parser::parseDoWhile(std::vector<std::string> labels)
{
    NodePtr s = start(NodeKind::DoWhile);
    s->names = std::move(labels);
    build(s, [&] {
        expect(TOK_KW_DO);
        {
            Inside loop(loops), breakable(breakables);
            s->kids.push_back(parseStatement());
        }
        expect(TOK_KW_WHILE);
        expect('(');
        s->kids.push_back(parseAssignment());
        expect(')');
        if (kind() == ';')
            expect(';');
    });
    return finishNesting(std::move(s));
}

// for := 'for' '(' statement [assignment] ';' [assignment] ')' statement
//      | 'for' '(' ['var'] ID 'in' assignment ')' statement
// (an empty condition holds; an empty iteration does nothing)
NodePtr Parser::parseFor(std::vector<std::string> labels)
{
    NodePtr s = start(NodeKind::For);
    s->names = std::move(labels);
    if ((kind() == TOK_KW_FOR && ahead(1).kind == '(') &&
        ((ahead(2).kind == TOK_KW_VAR && ahead(3).kind == TOK_IDENT && isWord(4, "in")) ||
         (ahead(2).kind == TOK_IDENT && isWord(3, "in"))))
        return parseForIn(std::move(s));
    build(s, [&] {
        expect(TOK_KW_FOR);
        expect('(');
        s->kids.push_back(parseStatement());
        if (kind() == ';') {
            NodePtr always = start(NodeKind::Boolean);
            always->number = 1;
            s->kids.push_back(finish(std::move(always)));
        } else {
            s->kids.push_back(parseAssignment());
        }
        expect(';');
        if (kind() == ')')
            s->kids.push_back(finish(start(NodeKind::Undefined)));
        else
            s->kids.push_back(parseAssignment());
        expect(')');
        Inside loop(loops), breakable(breakables);
        s->kids.push_back(parseStatement());
    });
    return finishNesting(std::move(s));
}

NodePtr Parser::parseForIn(NodePtr s)
{
    s->kind = NodeKind::ForIn;
    build(s, [&] {
        expect(TOK_KW_FOR);
        expect('(');
        if (kind() == TOK_KW_VAR) {
            expect(TOK_KW_VAR);
            s->op = 1;
        }
        s->text = text();
        s->nameBit = list.nameBits[size_t(token().textIndex)];
        expect(TOK_IDENT);
        expect(TOK_IDENT);  // in
        s->kids.push_back(parseAssignment());
        expect(')');
        Inside loop(loops), breakable(breakables);
        s->kids.push_back(parseStatement());
    });
    return finishNesting(std::move(s));
}

// switch := 'switch' '(' assignment ')' '{' { case } '}'
NodePtr Parser::parseSwitch()
{
    NodePtr s = start(NodeKind::Switch);
    build(s, [&] {
        expect(TOK_IDENT);
        expect('(');
        s->kids.push_back(parseAssignment());
        expect(')');
        expect('{');
        Inside breakable(breakables);
        bool seenDefault = false;
        while (kind() != '}')
            s->kids.push_back(parseCase(seenDefault));
        expect('}');
    });
    return finishNesting(std::move(s));
}

// case := ( 'case' assignment | 'default' ) ':' { statement }
NodePtr Parser::parseCase(bool& seenDefault)
{
    NodePtr c = start(NodeKind::Case);
    build(c, [&] {
        if (isWord(0, "case")) {
            expect(TOK_IDENT);
            c->kids.push_back(parseAssignment());
        } else if (isWord(0, "default") && !seenDefault) {
            expect(TOK_IDENT);
            c->op = 1;
            seenDefault = true;
            c->kids.push_back(finish(start(NodeKind::Undefined)));
        } else {
            fail('}', true);
        }
        expect(':');
        while (!atEnd() && kind() != '}' && !isWord(0, "case") && !(isWord(0, "default") && ahead(1).kind == ':'))
            c->kids.push_back(parseStatement());
    });
    return finishNesting(std::move(c));
}

// try := 'try' block [ 'catch' '(' ID ')' block ] [ 'finally' block ]   (one of the two at least)
NodePtr Parser::parseTry()
{
    NodePtr s = start(NodeKind::Try);
    build(s, [&] {
        expect(TOK_IDENT);
        s->kids.push_back(parseBlock());
        if (isWord(0, "catch")) {
            expect(TOK_IDENT);
            expect('(');
            s->text = text();
            s->nameBit = token().textIndex >= 0 ? list.nameBits[size_t(token().textIndex)] : 1;
            expect(TOK_IDENT);
            expect(')');
            s->kids.push_back(parseBlock());
            s->op |= 1;
        }
        if (isWord(0, "finally")) {
            expect(TOK_IDENT);
            s->kids.push_back(parseBlock());
            s->op |= 2;
        }
        if (s->op == 0)
            fail(TOK_IDENT, true);
    });
    return finish(std::move(s));
}

// throw := 'throw' assignment ';'
NodePtr Parser::parseThrow()
{
    NodePtr s = start(NodeKind::Throw);
    build(s, [&] {
        expect(TOK_IDENT);
        s->kids.push_back(parseAssignment());
        s->skipPeak = peakOf(s->kids[0]);
        expect(';');
    });
    return finish(std::move(s));
}

// jump := ('break' | 'continue') [ID] ';'
// (outside what it may leave, it is the error it always was; so is a label
// that no statement around it has, or a loop's for continue)
NodePtr Parser::parseJump()
{
    bool isBreak = kind() == TOK_KW_BREAK;
    if (isBreak ? breakables == 0 && ahead(1).kind != TOK_IDENT : loops == 0)
        fail(TOK_END, false);
    NodePtr s = start(isBreak ? NodeKind::Break : NodeKind::Continue);
    build(s, [&] {
        expect(kind());
        if (kind() == TOK_IDENT) {
            bool known = false;
            for (const auto& label : labelsAround)
                known = known || (label.first == text() && (isBreak || label.second));
            if (!known)
                fail(';', true);
            s->text = text();
            expect(TOK_IDENT);
        }
        expect(';');
    });
    return finish(std::move(s));
}

// labelled := ID ':' statement   (the labels before a loop are the loop's)
NodePtr Parser::parseLabelled(std::vector<std::string>& labels)
{
    NodePtr s = start(NodeKind::Labelled);
    build(s, [&] {
        s->text = text();
        expect(TOK_IDENT);
        expect(':');
        size_t n = 0;
        while (ahead(n).kind == TOK_IDENT && ahead(n + 1).kind == ':' && n < 64)
            n += 2;  // (past a few labels, a loop is not known as one: continue gets no label)
        int next = ahead(n).kind;
        bool loop = next == TOK_KW_WHILE || next == TOK_KW_FOR || next == TOK_KW_DO;
        labelsAround.emplace_back(s->text, loop);
        struct Pop {
            std::vector<std::pair<std::string, bool>>& labels;
            ~Pop() { labels.pop_back(); }
        } pop{labelsAround};
        labels.push_back(s->text);
        pendingLabels = labels;
        s->kids.push_back(parseStatement());
        s->skipPeak = peakOf(s->kids[0]);
    });
    return finish(std::move(s));
}

// return := 'return' [ assignment ] ';'
NodePtr Parser::parseReturn()
{
    NodePtr s = start(NodeKind::Return);
    build(s, [&] {
        expect(TOK_KW_RETURN);
        if (kind() != ';') {
            s->kids.push_back(parseAssignment());
            s->skipPeak = peakOf(s->kids[0]);
        }
        expect(';');
    });
    return finish(std::move(s));
}

bool isAssignKind(int kind)
{
    switch (kind) {
    case '=':
    case TOK_ADD_ASSIGN:
    case TOK_SUB_ASSIGN:
    case TOK_MUL_ASSIGN:
    case TOK_DIV_ASSIGN:
    case TOK_MOD_ASSIGN:
    case TOK_SHL_ASSIGN:
    case TOK_SHR_ASSIGN:
    case TOK_USHR_ASSIGN:
    case TOK_AND_ASSIGN:
    case TOK_OR_ASSIGN:
    case TOK_XOR_ASSIGN:
        return true;
    default:
        return false;
    }
}

// assignment := conditional [ ('=' | '+=' | '-=' | '*=' | ... | '^=') assignment ]
NodePtr Parser::parseAssignment()
{
    enter();
    NodePtr e;
    build(e, [&] {
        e = parseConditional();
        int op = kind();
        if (isAssignKind(op)) {
            expect(op);
            e = around(NodeKind::Assign, std::move(e));
            e->op = op;
            e->kids.push_back(parseAssignment());
            e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
            e = finish(std::move(e));
        }
    }, true);
    e->skipPeak += 1;
    e->guarded = true;
    leave();
    return e;
}

// conditional := logic [ '?' assignment ':' assignment ]
NodePtr Parser::parseConditional()
{
    NodePtr e = parseLogic();
    if (kind() != '?')
        return e;
    build(e, [&] {
        expect('?');
        e = around(NodeKind::Conditional, std::move(e));
        e->kids.push_back(parseAssignment());
        expect(':');
        e->kids.push_back(parseAssignment());
        for (const NodePtr& kid : e->kids)
            e->skipPeak = std::max(e->skipPeak, peakOf(kid));
        e = finish(std::move(e));
    });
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
    build(e, [&] {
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
    });
    return e;
}

// comparison := shift { ('==' | '===' | '!=' | '!==' | '<=' | '>=' | '<' | '>' | 'in' | 'instanceof') shift }
NodePtr Parser::parseComparison()
{
    NodePtr e = parseShift();
    build(e, [&] {
        for (;;) {
            int op = kind();
            if (isWord(0, "in"))
                op = TOK_IN;
            else if (isWord(0, "instanceof"))
                op = TOK_INSTANCEOF;
            else if (!isComparisonKind(op))
                return;
            expect(kind());
            e = around(NodeKind::Binary, std::move(e));
            e->op = op;
            e->kids.push_back(parseShift());
            e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
            e = finish(std::move(e));
        }
    });
    return e;
}

// shift := additive { ('<<' | '>>' | '>>>') additive }
NodePtr Parser::parseShift()
{
    NodePtr e = parseAdditive();
    build(e, [&] {
        while (kind() == TOK_SHL || kind() == TOK_SHR || kind() == TOK_USHR) {
            int op = kind();
            expect(op);
            e = around(NodeKind::Binary, std::move(e));
            e->op = op;
            e->kids.push_back(parseAdditive());
            e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
            e = finish(std::move(e));
        }
    });
    return e;
}

// additive := ['-'] multiplicative { ('+'|'-') multiplicative | '++' | '--' }
NodePtr Parser::parseAdditive()
{
    NodePtr e;
    if (kind() == '-') {
        e = start(NodeKind::Negate);
        build(e, [&] {
            expect('-');
            e->kids.push_back(parseMultiplicative());
            e->skipPeak = peakOf(e->kids[0]);
        });
        e = finish(std::move(e));
    } else {
        e = parseMultiplicative();
    }
    build(e, [&] {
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
                return;
            }
        }
    });
    return e;
}

// multiplicative := not { ('*' | '/' | '%') not }
NodePtr Parser::parseMultiplicative()
{
    NodePtr e = parseNot();
    build(e, [&] {
        while (kind() == '*' || kind() == '/' || kind() == '%') {
            int op = kind();
            expect(op);
            e = around(NodeKind::Binary, std::move(e));
            e->op = op;
            e->kids.push_back(parseNot());
            e->skipPeak = std::max(e->skipPeak, peakOf(e->kids[1]));
            e = finish(std::move(e));
        }
    });
    return e;
}

// not := '!' primary | ('~' | '++' | '--' | 'typeof' | 'delete') not | primary
NodePtr Parser::parseNot()
{
    int op = kind();
    if (op == TOK_IDENT && (isWord(0, "typeof") || isWord(0, "delete")) &&
        (startsExpression(ahead(1).kind) || ahead(1).kind == '{' || ahead(1).kind == TOK_KW_FUNCTION) &&
        ahead(1).kind != '-')
        op = isWord(0, "typeof") ? OP_TYPEOF : OP_DELETE;
    else if (op != '!' && op != '~' && op != TOK_INC && op != TOK_DEC)
        return parsePrimary();
    NodePtr e = start(op == '!' ? NodeKind::Not : NodeKind::Unary);
    e->op = op;
    build(e, [&] {
        expect(kind());
        if (op == '!') {
            e->kids.push_back(parsePrimary());
            e->skipPeak = peakOf(e->kids[0]);
            return;
        }
        // A chain of these nests without passing an assignment: it counts
        // as one, or a long one would run the native stack out.
        enter();
        NodePtr operand;
        build(operand, [&] { operand = parseNot(); }, true);
        leave();
        operand->guarded = true;
        e->skipPeak = 1 + peakOf(operand);
        e->kids.push_back(std::move(operand));
    });
    return finish(std::move(e));
}

// primary := operand postfix
NodePtr Parser::parsePrimary()
{
    return parsePostfixes(parseOperand());
}

// operand := '(' assignment ')' | 'true' | 'false' | 'null' | 'undefined' | INT | FLOAT | STRING | REGEXP
//          | object | array | function | new | ID
NodePtr Parser::parseOperand()
{
    switch (kind()) {
    case TOK_IDENT: {
        NodePtr e = start(NodeKind::Name);
        e->text = text();
        e->nameBit = list.nameBits[size_t(token().textIndex)];
        expect(TOK_IDENT);
        return finish(std::move(e));
    }
    case '(': {
        NodePtr e = start(NodeKind::Group);
        build(e, [&] {
            expect('(');
            e->kids.push_back(parseAssignment());
            e->skipPeak = peakOf(e->kids[0]);
            expect(')');
        });
        return finish(std::move(e));
    }
    case '{':
        return parseObject();
    case '[':
        return parseArray();
    case TOK_KW_FUNCTION: {
        NodePtr f = parseFunction();
        f->skipEffects = !f->label.empty();
        return f;
    }
    case TOK_KW_NEW:
        return parseNew();
    default:
        return parseLiteral();
    }
}

// literal := 'true' | 'false' | 'null' | 'undefined' | INT | FLOAT | STRING | REGEXP | (the end: undefined)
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
    case TOK_REGEXP:
        e = start(NodeKind::RegExp);
        splitRegExpTokenText(text(), e->text, e->label);
        break;
    case TOK_END:
        // At the end of the input a missing operand is undefined; the
        // statement around it then fails with its own mismatch error.
        e = start(NodeKind::Undefined);
        e->readsEnd = true;
        break;
    default:
        fail(TOK_END, false);
    }
    expect(k);
    return finish(std::move(e));
}

// postfix := { '(' arguments ')' | '.' ID | '[' additive ']' }
NodePtr Parser::parsePostfixes(NodePtr e)
{
    build(e, [&] {
        for (;;) {
            if (kind() == '(') {
                e = parseCall(std::move(e));
            } else if (kind() == '.') {
                expect('.');
                e = around(NodeKind::Member, std::move(e));
                // A run reads the member by the token's text before it is
                // checked to be a name.
                e->text = text();
                e->nameBit = token().textIndex >= 0 ? list.nameBits[size_t(token().textIndex)] : 1;
                e->op = e->text == "length" ? LENGTH_MEMBER : 0;
                expect(TOK_IDENT);
                e = finish(std::move(e));
            } else if (kind() == '[') {
                expect('[');
                e = around(NodeKind::Index, std::move(e));
                enter();  // an index nests expressions without passing an assignment
                NodePtr index;
                build(index, [&] { index = parseAdditive(); }, true);
                leave();
                index->guarded = true;
                e->kids.push_back(std::move(index));
                e->skipPeak = std::max(e->skipPeak, 1 + peakOf(e->kids[1]));
                expect(']');
                e = finish(std::move(e));
            } else {
                return;
            }
        }
    });
    return e;
}

// arguments := '(' { assignment ( ',' | before ')' ) } ')' [ block ]
// (their number is checked when called; the block is taken along where the
// call is only parsed, and a run stops there)
NodePtr Parser::parseCall(NodePtr callee)
{
    NodePtr c = around(NodeKind::Call, std::move(callee));
    build(c, [&] {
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
    });
    if (kind() != '{')
        return finish(std::move(c));
    int callEnd = prevEnd();
    c->blockPos = token().startPos;
    expect('{');
    countBraces();
    c = finish(std::move(c));
    c->end = callEnd;  // where a run stops
    return c;
}

// object := '{' { (STRING | ID) ':' assignment [','] } '}'
NodePtr Parser::parseObject()
{
    NodePtr o = start(NodeKind::Object);
    build(o, [&] {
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
    });
    return finish(std::move(o));
}

// array := '[' { assignment [','] } ']'
NodePtr Parser::parseArray()
{
    NodePtr a = start(NodeKind::Array);
    build(a, [&] {
        expect('[');
        while (kind() != ']') {
            a->kids.push_back(parseAssignment());
            a->skipPeak = std::max(a->skipPeak, peakOf(a->kids.back()));
            if (kind() != ']')
                expect(',');
        }
        expect(']');
    });
    return finish(std::move(a));
}

// new := 'new' ID { '.' ID } [ '(' { assignment [','] } ')' ]
// (a run looks the class up by the token's text before it is checked to be
// a name; what is not a function takes no arguments, as it never did)
NodePtr Parser::parseNew()
{
    NodePtr n = start(NodeKind::New);
    build(n, [&] {
        expect(TOK_KW_NEW);
        n->text = text();
        NodePtr callee = start(NodeKind::Name);
        callee->text = text();
        callee->nameBit = token().textIndex >= 0 ? list.nameBits[size_t(token().textIndex)] : 1;
        expect(TOK_IDENT);
        callee = finish(std::move(callee));
        while (kind() == '.') {
            expect('.');
            callee = around(NodeKind::Member, std::move(callee));
            callee->text = text();
            callee->nameBit = token().textIndex >= 0 ? list.nameBits[size_t(token().textIndex)] : 1;
            expect(TOK_IDENT);
            callee = finish(std::move(callee));
        }
        n->kids.push_back(std::move(callee));
        n->closePos = token().startPos;
        n->closePrevEnd = prevEnd();
        if (kind() == '(') {
            n->op = 1;
            expect('(');
            while (kind() != ')') {
                n->kids.push_back(parseAssignment());
                n->skipPeak = std::max(n->skipPeak, peakOf(n->kids.back()));
                if (kind() != ')')
                    expect(',');
            }
            n->closePos = token().startPos;
            n->closePrevEnd = prevEnd();
            expect(')');
        }
    });
    return finish(std::move(n));
}

// function := 'function' [ID] parameters block   (the block kept as text, read when called)
// parameters := '(' { ID [','] } ')'
NodePtr Parser::parseFunction()
{
    NodePtr f = start(NodeKind::Function);
    build(f, [&] {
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
        f->bodyStart = token().startPos;
        expect('{');
    });
    // Only counted through by its braces: the body is parsed when called.
    countBraces();
    const std::string& source = *list.source;
    int last = prevEnd();
    if (last + 1 >= list.rangeEnd)
        f->text = source.substr(size_t(f->bodyStart));
    else
        f->text = source.substr(size_t(f->bodyStart), size_t(last + 1 - f->bodyStart));
    return finish(std::move(f));
}

void Parser::parseStatements(std::vector<NodePtr>& items)
{
    while (!atEnd()) {
        try {
            items.push_back(parseStatement());
        } catch (const SyntaxStop&) {
            items.push_back(std::move(stopped));
            return;
        }
    }
}

// body := block   (what follows its '}' is not read; a value made a
// function some other way may not start with one, and fails when called)
void Parser::parseBody(std::vector<NodePtr>& items)
{
    try {
        items.push_back(parseBlock());
    } catch (const SyntaxStop&) {
        items.push_back(std::move(stopped));
    }
}

// expressions := assignment { ';' assignment }
// (an item that stops fitting, or the ';' expected after one, ends the list)
void Parser::parseExpressions(std::vector<NodePtr>& items)
{
    try {
        do {
            items.push_back(parseAssignment());
            if (!atEnd())
                expect(';');
        } while (!atEnd());
    } catch (const SyntaxStop&) {
        items.push_back(std::move(stopped));
    }
}

} // namespace

namespace {

bool holdsStatements(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Block:
    case NodeKind::If:
    case NodeKind::While:
    case NodeKind::For:
    case NodeKind::DoWhile:
    case NodeKind::ForIn:
    case NodeKind::Switch:
    case NodeKind::Try:
    case NodeKind::Labelled:
        return true;
    default:
        return false;
    }
}

// Fills in skipRun and skipRunPeak of the statements of every block below
// nodes (and of nodes, when they are a list of statements), from the end of
// each list backwards: a statement that meets an error or warns when it is
// only parsed ends a run. Expressions hold no statements: a function literal's
// body is parsed at its first call.
void summarizeSkips(std::vector<NodePtr>& nodes, bool statements)
{
    int run = 0;
    int peak = 0;
    for (auto s = nodes.rbegin(); s != nodes.rend(); ++s) {
        Node& node = **s;
        if (holdsStatements(node.kind))
            summarizeSkips(node.kids, node.kind == NodeKind::Block);
        if (node.kind == NodeKind::Case)
            summarizeSkips(node.kids, true);
        if (!statements)
            continue;
        if (node.broken || node.skipEffects || node.readsEnd) {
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
    const TokenList& list = *unit->tokens;
    for (const Token& t : list.tokens) {
        if (t.kind == TOK_IDENT && list.texts[size_t(t.textIndex)] == "arguments")
            unit->readsArguments = true;
    }
    return unit;
}

} // namespace veltscript
