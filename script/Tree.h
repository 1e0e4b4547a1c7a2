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
    End,                  // the end of the text, where a statement was expected
    SyntaxError           // [kids[0]: the expression run first], then the error
};

struct Node {
    NodeKind kind;
    int op = 0;          // a token kind, for operators
    int pos = 0;         // start of the first token
    int prevEnd = 0;     // end of the token before it
    int end = 0;         // end of its last token
    int firstToken = 0;  // the kind of its first token
    // The deepest nesting the old grammar reaches while it only parses this
    // node: what decides whether skipping it would pass the nesting limit.
    int skipPeak = 0;
    // Whether parsing only, without running, would do something or read the
    // tokens differently here (not inside a block, which is then counted
    // through by its braces): a named function literal in an expression
    // warns even then, and a call takes a block right after it along.
    bool onlyParsedDiffers = false;
    int height = 1;  // of the subtree: the evaluator recurses that deep
    // Call: where its ')' starts and the token before it ends.
    int closePos = 0;
    int closePrevEnd = 0;
    // SyntaxError, and a Block the text ends in: the token found, the one
    // expected, where the found one starts and where the token before it ends.
    int errorGot = 0;
    int errorExpected = 0;
    int errorPos = 0;
    int errorPrevEnd = 0;
    double number = 0;
    uint64_t nameBit = 0;
    std::string text;
    std::string label;  // Function: its name, if it has one
    std::vector<std::string> names;  // Var: the dotted path; Function: parameters; Object: keys
    std::vector<std::unique_ptr<Node>> kids;
    // A statement in a list: how many statements from this one on are only
    // counted when skipped (none a SyntaxError or onlyParsedDiffers), and
    // the highest skipPeak among them, so that skipping them is one step.
    int skipRun = 0;
    int skipRunPeak = 0;

    explicit Node(NodeKind kind) : kind(kind) {}
};

using NodePtr = std::unique_ptr<Node>;

// A parsed text: its statements (or expressions, for an evaluation) and the
// text itself, which positions and error texts refer to.
struct TreeUnit {
    std::shared_ptr<const TokenList> tokens;
    // Reads line and column for error texts the way a run over the text does.
    std::unique_ptr<CScriptTokenizer> positions;
    std::vector<NodePtr> items;
};

} // namespace veltscript

#endif
