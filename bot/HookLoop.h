#pragma once
// A bot's hooks: the functions in a global list such as _onPublic, called in
// order with text arguments, the global _jsti counting through the list, as
// the script loop
//
//   for(_jsti = 0; _jsti < L.length; _jsti++) L[_jsti]("nick", "text");
//
// would call them. The functions are called directly; the loop's text is
// built (never parsed) so that errors say the positions it would have
// given, and it is run as script text in the cases a direct call would not
// match exactly (a list that is no plain array of functions taking exactly
// the arguments given, or that a hook changes that way while it runs).

#include "velt/VeltScript.h"

#include <string>
#include <vector>

namespace bot {

// How a host has always spelled the loop: the spelling decides the columns
// in its error texts.
enum class LoopSpelling {
    Console,   // "for(_jsti = 0; _jsti < L.length; _jsti++) L[_jsti](...);"
    ChatLink,  // "for( _jsti=0; _jsti < L.length; _jsti++) L[_jsti](...);"
};

// Nick and text enter as string literals: no hub text becomes script code.
// Zero bytes are dropped from the arguments, as script text cannot hold them.
class HookLoop {
public:
    HookLoop(LoopSpelling spelling, const std::string& list, const std::vector<std::string>& arguments);

    // Script text run before the loop, inside the same text (its columns
    // count), such as "_joinAtLogin = 1; ".
    void setPrologue(const std::string& statements) { prologue_ = statements; }
    // Wraps prologue and loop in "if (L.length > 0) { ... }", so that an
    // empty list leaves _jsti alone.
    void setOnlyWhenNotEmpty(bool on) { onlyWhenNotEmpty_ = on; }

    // The whole text the loop stands for.
    std::string text() const;

    // Runs it; a script error is thrown as execute throws it.
    void run(CScriptEngine& engine) const;

private:
    bool runsDirectly(CScriptEngine& engine) const;
    bool entryFits(CScriptVar* list, int index) const;
    void runDirectly(CScriptEngine& engine) const;
    void runFromCurrentIndex(CScriptEngine& engine) const;
    std::string loopText(bool fromCurrentIndex) const;
    std::string textBefore(bool fromCurrentIndex) const;
    std::string stepText() const;
    int closingColumn() const;
    [[noreturn]] void raiseAt(CScriptException* inner, int column) const;

    LoopSpelling spelling_;
    std::string list_;
    std::vector<std::string> arguments_;
    std::string prologue_;
    bool onlyWhenNotEmpty_ = false;
};

} // namespace bot
