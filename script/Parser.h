// Builds the tree of a text, a function body or a list of expressions from
// its tokens, once, for the tree evaluator. Private to the library.
#ifndef VELT_SCRIPT_PARSER_H
#define VELT_SCRIPT_PARSER_H

#include <memory>
#include <string>

#include "script/Tree.h"

namespace veltscript {

enum class UnitShape {
    Statements,   // a text run as statements
    Expressions,  // a text evaluated as expressions separated by ';'
    Body          // a function body: one block, anything after it ignored
};

// The tree of text, as far as it fits the grammar (Tree.h).
std::unique_ptr<TreeUnit> parseUnit(const std::string& text, UnitShape shape);

} // namespace veltscript

#endif
