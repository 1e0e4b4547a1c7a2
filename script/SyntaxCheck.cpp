#include "script/SyntaxCheck.h"

#include <memory>

#include "script/Parser.h"
#include "script/Tokenizer.h"

namespace veltscript {

namespace {

// A node to look through, in the unit whose text starts at offset in the
// whole text.
struct Pending {
    const Node* node;
    int offset;
};

class SyntaxCheck {
public:
    explicit SyntaxCheck(const std::string& code) : whole(cutTokens(code)) {}

    std::vector<CScriptSyntaxError> run(const std::string& code)
    {
        units.push_back(parseUnit(code, UnitShape::Statements));
        addItems(*units.back(), 0);
        // Depth first without recursion: an operator chain is as deep in the
        // tree as it is long.
        while (!stack.empty()) {
            Pending p = stack.back();
            stack.pop_back();
            look(*p.node, p.offset);
        }
        return errors;
    }

private:
    CScriptTokenizer whole;
    std::vector<std::unique_ptr<TreeUnit>> units;
    std::vector<Pending> stack;
    std::vector<CScriptSyntaxError> errors;

    void addItems(const TreeUnit& unit, int offset)
    {
        for (auto it = unit.items.rbegin(); it != unit.items.rend(); ++it)
            stack.push_back({it->get(), offset});
    }

    void report(int position, const std::string& message)
    {
        CScriptSyntaxError error;
        whole.findPosition(position, error.line, error.column);
        error.message = message;
        errors.push_back(error);
    }

    void look(const Node& node, int offset)
    {
        if (node.kind == NodeKind::SyntaxError) {
            if (node.nestingLimit)
                report(offset + node.pos, "Too much nesting");
            else
                report(offset + node.errorPos, "Got " + CScriptTokenizer::tokenName(node.errorGot) + " expected " +
                                                   CScriptTokenizer::tokenName(node.errorExpected));
            return;
        }
        if (node.kind == NodeKind::Block && node.errorExpected)
            report(offset + node.errorPos, "Got EOF expected '}'");
        if (node.kind == NodeKind::Call && node.blockPos)
            report(offset + node.blockPos, "Got '{' expected ';'");  // a run stops at a block after a call
        if (node.kind == NodeKind::Function && !node.broken) {
            // The body, read as a call reads it; positions in it count from its '{'.
            units.push_back(parseUnit(node.text, UnitShape::Body));
            addItems(*units.back(), offset + node.bodyStart);
        }
        for (auto it = node.kids.rbegin(); it != node.kids.rend(); ++it)
            stack.push_back({it->get(), offset});
    }
};

} // namespace

std::vector<CScriptSyntaxError> findSyntaxErrors(const std::string& code)
{
    return SyntaxCheck(code).run(code);
}

} // namespace veltscript
