#include "bot/HookLoop.h"

#include "common/StringUtil.h"

#include <climits>
#include <memory>

namespace bot {

namespace {

const char* const Counter = "_jsti";

// The global's integer, or false when it is not an integer any more.
bool counterValue(CScriptEngine& engine, int& value)
{
    CScriptValue counter = engine.getGlobal(Counter);
    if (!counter || !counter->isInt())
        return false;
    value = counter->getInt();
    return true;
}

// A list that .length and [i] read as the loop reads them: an array with no
// member or inherited member named length.
bool plainArray(CScriptEngine& engine, CScriptVar* list)
{
    if (!list || !list->isArray() || list->findChild("length"))
        return false;
    for (const char* prototype : { "Array", "Object" }) {
        CScriptVar* object = engine.getGlobalObject()->findChild(prototype);
        if (object && object->findChild("length"))
            return false;
    }
    return true;
}

// The loop's step, _jsti++: script integers wrap round past the largest.
int nextIndex(int index) { return index == INT_MAX ? INT_MIN : index + 1; }

} // namespace

HookLoop::HookLoop(LoopSpelling spelling, const std::string& list, const std::vector<std::string>& arguments)
    : spelling_(spelling), list_(list)
{
    for (const std::string& argument : arguments)
        arguments_.push_back(withoutZeroBytes(argument));
}

std::string HookLoop::textBefore(bool fromCurrentIndex) const
{
    // From the current index, the counter's start is blanked out, so that
    // every later column stays where the whole loop has it.
    std::string head = spelling_ == LoopSpelling::Console ? (fromCurrentIndex ? "for(_jsti    ; " : "for(_jsti = 0; ")
                                                          : (fromCurrentIndex ? "for( _jsti  ; " : "for( _jsti=0; ");
    head += "_jsti < " + list_ + ".length; _jsti++) ";
    std::string before = onlyWhenNotEmpty_ ? "if (" + list_ + ".length > 0) { " + prologue_ : prologue_;
    return before + head;
}

std::string HookLoop::loopText(bool fromCurrentIndex) const
{
    std::string text = textBefore(fromCurrentIndex) + list_ + "[_jsti](";
    for (size_t i = 0; i < arguments_.size(); i++)
        text += (i ? ", " : "") + getJSString(arguments_[i]);
    text += ");";
    if (onlyWhenNotEmpty_)
        text += " }";
    return text;
}

std::string HookLoop::text() const { return loopText(false); }

void HookLoop::raiseAt(CScriptException* inner, int column) const
{
    std::unique_ptr<CScriptException> owned(inner);
    CScriptException* error = new CScriptException("Error " + inner->errorText + " at (line: 1, col: "
        + std::to_string(column) + ")");
    error->line = 1;
    error->column = column;
    throw error;
}

// The loop's step alone, where the loop's text has it: a step that fails
// (the counter is an object) reports the loop's column.
std::string HookLoop::stepText() const
{
    const std::string before = textBefore(false);
    const std::string step = std::string(Counter) + "++";
    return std::string(before.rfind(step), ' ') + step + ";";
}

// Where the loop's text has the call's closing parenthesis: the column an
// error in a hook reports.
int HookLoop::closingColumn() const
{
    const std::string text = loopText(false);
    const size_t tail = onlyWhenNotEmpty_ ? std::string("); }").size() : std::string(");").size();
    return static_cast<int>(text.size() - tail) + 1;
}

bool HookLoop::entryFits(CScriptVar* list, int index) const
{
    CScriptVar* entry = list->findChild(std::to_string(index));
    return entry && entry->isFunction() && entry->getChildCount() == static_cast<int>(arguments_.size());
}

bool HookLoop::runsDirectly(CScriptEngine& engine) const
{
    CScriptVar* list = engine.getGlobalObject()->findChild(list_);
    if (!plainArray(engine, list))
        return false;
    const int length = list->getArrayLength();
    if (length >= engine.limits().loopRounds)
        return false;
    for (int i = 0; i < length; i++)
        if (!entryFits(list, i))
            return false;
    return true;
}

void HookLoop::run(CScriptEngine& engine) const
{
    if (runsDirectly(engine))
        runDirectly(engine);
    else
        engine.execute(loopText(false));
}

// The rest of the loop as script text. An error in that text's own syntax
// (a call with more arguments than the hook takes) quotes the text it was
// read from: it quotes the whole loop, as the loop run as text would, at
// the same columns (the blanked start is as long as the one it stands for).
void HookLoop::runFromCurrentIndex(CScriptEngine& engine) const
{
    const std::string rest = loopText(true);
    try {
        engine.execute(rest);
    } catch (CScriptException* error) {
        const std::string quoted = " in '" + rest + "' at (line: 1, col: ";
        const size_t at = error->errorText.rfind(quoted);
        // The quote that ends the text is the loop's own; one further in is
        // a text a hook ran.
        if (at != std::string::npos && error->errorText.find(" at ", at + quoted.size()) == std::string::npos)
            error->errorText.replace(at + 5, rest.size(), loopText(false));
        throw;
    }
}

void HookLoop::runDirectly(CScriptEngine& engine) const
{
    if (onlyWhenNotEmpty_ && engine.getGlobalObject()->findChild(list_)->getArrayLength() == 0)
        return;
    if (!prologue_.empty())
        engine.execute(prologue_);
    engine.setGlobal(Counter, engine.newInt(0));
    const int rounds = engine.limits().loopRounds;
    for (int round = 0;; round++) {
        int index = 0;
        CScriptValue list = engine.getGlobal(list_);
        // Anything a hook changed that the direct way would not follow
        // exactly: the rest runs as the loop's text from here.
        if (!counterValue(engine, index) || !plainArray(engine, list.get()) || round + 1 >= rounds) {
            runFromCurrentIndex(engine);
            return;
        }
        if (index >= list->getArrayLength())
            return;
        if (index < 0 || !entryFits(list.get(), index)) {
            runFromCurrentIndex(engine);
            return;
        }
        std::vector<CScriptValue> arguments;
        for (const std::string& argument : arguments_)
            arguments.push_back(engine.newString(argument));
        try {
            engine.call(CScriptValue(list->findChild(std::to_string(index))), arguments, list);
        } catch (CScriptException* error) {
            raiseAt(error, closingColumn());
        }
        // A hook made the counter something else: the loop's own step
        // takes it on, and the next round hands over.
        if (counterValue(engine, index))
            engine.setGlobal(Counter, engine.newInt(nextIndex(index)));
        else
            engine.execute(stepText());
    }
}

} // namespace bot
