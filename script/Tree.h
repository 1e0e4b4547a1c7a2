// The tree a text or a function body is parsed into once, for the tree
// evaluator. Every node keeps the positions that error texts and the loop
// report need: where its first token starts, where the token before it
// ends and where its own last token ends (offsets into its unit's text).
// Private to the library.
#ifndef VELT_SCRIPT_TREE_H
#define VELT_SCRIPT_TREE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/Tokenizer.h"

namespace veltscript {

enum class NodeKind {
    // Expressions.
    Integer,      // number
    Real,         // number
    String,       // text
    Boolean,      // number 1 or 0
    Null,
    Undefined,
    Name,         // text, nameBit
    Member,       // kids[0] '.' text
    Index,        // kids[0] '[' kids[1] ']'
    Call,         // kids[0] '(' kids[1..] ')'
    Function,     // label: the name, text: the body as kept, names: the parameters
    Object,       // keys[i] ':' kids[i]
    Array,        // kids
    Group,        // '(' kids[0] ')'
    New,          // text: the class name
    Negate,       // '-' kids[0]
    Not,          // '!' kids[0]
    Binary,       // kids[0] op kids[1]
    Logic,        // kids[0] ('&&' | '||') kids[1]
    Increment,    // kids[0] op ('++' or '--')
    Assign,       // kids[0] op kids[1]
    Conditional,  // kids[0] '?' kids[1] ':' kids[2]
    Unary,        // op kids[0]: op '~', '++', '--', OP_TYPEOF or OP_DELETE
    RegExp,       // '/' text '/' label: the pattern and its flags
    // Statements.
    ExpressionStatement,  // kids[0] ';'
    Block,                // '{' kids '}'   (or the end of the text for '}')
    Empty,                // ';'
    Var,                  // 'var' names [ '=' kids[0] ] ';'
    If,                   // kids: condition, then [, else]
    While,                // kids: condition, body
    For,                  // kids: initial statement, condition, iteration, body
    Return,               // kids: [value]
    Declaration,          // kids[0]: the function
    VarList,              // kids: Var nodes, 'var' a [= x] ',' b ... ';'
    DoWhile,              // kids: body, condition; names: its labels
    ForIn,                // text: the name, op 1 for 'var'; kids: object, body; names: its labels
    Switch,               // kids: the value, then Case nodes
    Case,                 // kids[0]: the test (op 1: default, no test), then its statements
    Try,                  // kids: block [, catch block] [, finally block]; text: the catch name; op: 1 catch, 2 finally
    Throw,                // kids[0]
    Break,                // text: the label, if any
    Continue,             // text: the label, if any
    Labelled,             // text: the label; kids[0]: the statement
    End,                  // the end of the text, where a statement was expected
    SyntaxError           // where the text stops fitting the grammar: the error
};

// The unary operators written as words (names everywhere else).
constexpr int OP_TYPEOF = 1000;
constexpr int OP_DELETE = 1001;
// A Member node's op when the member is "length".
constexpr int LENGTH_MEMBER = 1002;

// A text that stops fitting the grammar is parsed as far as it fits: every
// node on the way to the place it fails is kept as far as it got ("broken")
// and takes, as its last kid, the broken part or the SyntaxError that stands
// for the token it expected there. A run does everything the text asks
// for up to that point and then raises the error.
struct Node {
    NodeKind kind;
    int op = 0;          // a token kind, for operators
    int pos = 0;         // start of the first token
    int prevEnd = 0;     // end of the token before it
    int end = 0;         // end of its last token
    int firstToken = 0;  // the kind of its first token
    // The deepest nesting the grammar reaches while it only parses this node,
    // its own level included: what decides whether skipping it would pass
    // the nesting limit.
    int skipPeak = 0;
    // Entered through a level that counts nesting: a statement, an
    // assignment, an index.
    bool guarded = false;
    // Parsed only, it prints something: a named function literal in an
    // expression warns even then (not inside a block, which is then counted
    // through by its braces).
    bool skipEffects = false;
    bool broken = false;
    // Its parse reads the end of the text (a statement or an operand found
    // there), not inside a block, which code only parsed counts through.
    bool readsEnd = false;
    // SyntaxError: it stands for a token its production expected, rather
    // than for an operand or a statement (those are reached through the
    // levels that count nesting).
    bool inPlaceOfToken = false;
    // SyntaxError: where the parser stopped at the nesting limit (a run
    // passes the limit there or before).
    bool nestingLimit = false;
    // Call: where its ')' starts and the token before it ends.
    int closePos = 0;
    int closePrevEnd = 0;
    // Call: a block right after its ')', which code only parsed takes along
    // and a run stops at (where that '{' starts; 0: none).
    int blockPos = 0;
    // Function: where its body's '{' starts.
    int bodyStart = 0;
    // SyntaxError, and a Block the text ends in: the token found, the one
    // expected, where the found one starts and where the token before it ends.
    int errorGot = 0;
    int errorExpected = 0;
    int errorPos = 0;
    int errorPrevEnd = 0;
    // A Block the text ends in: where the token before the end of the text
    // ends. Reached only by counting braces, the end itself is not read, and
    // the tokenizer stays there.
    int unreadEnd = 0;
    double number = 0;
    uint64_t nameBit = 0;
    std::string text;
    std::string label;  // Function: its name, if it has one
    std::vector<std::string> names;  // Var: the dotted path; Function: parameters; Object: keys; loops: labels
    std::vector<std::unique_ptr<Node>> kids;
    // Function: its body, parsed when the literal is first evaluated and
    // shared by every value it makes.
    mutable std::shared_ptr<const struct TreeUnit> body;
    // RegExp: what the objects it makes share, from its first evaluation
    // on: the compiled pattern and the values of its members.
    mutable std::shared_ptr<const struct RegExpLiteralValues> regExp;
    // A statement in a list: how many statements from this one on are only
    // counted when skipped (none broken, none that warns when skipped), and
    // the highest skipPeak among them, so that skipping them is one step.
    int skipRun = 0;
    int skipRunPeak = 0;

    explicit Node(NodeKind kind) : kind(kind) {}
    // An operator or postfix chain is as deep as it is long: its left edge
    // is let go in a loop, not by recursion.
    ~Node()
    {
        std::unique_ptr<Node> edge = kids.empty() ? nullptr : std::move(kids[0]);
        while (edge && !edge->kids.empty()) {
            std::unique_ptr<Node> next = std::move(edge->kids[0]);
            edge = std::move(next);
        }
    }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    bool isTokenError() const { return kind == NodeKind::SyntaxError && inPlaceOfToken; }
};

using NodePtr = std::unique_ptr<Node>;

// A parsed text: its statements (or expressions, for an evaluation) and the
// text itself, which positions and error texts refer to.
struct TreeUnit {
    std::shared_ptr<const TokenList> tokens;
    // Reads line and column for error texts the way a run over the text does.
    std::unique_ptr<CScriptTokenizer> positions;
    std::vector<NodePtr> items;
    // Whether the name "arguments" occurs in it: a call of a function whose
    // body reads it keeps its arguments there.
    bool readsArguments = false;
};

} // namespace veltscript

#endif
