#include "client/ConsoleScreen.h"

#include "common/StringUtil.h"

#include <cstdarg>

namespace {
constexpr size_t ScreenWidth = 80;
// One column less than the screen, so writing never wraps the cursor.
constexpr size_t WritableColumns = 79;
constexpr size_t TailColumns = 75;
const char* const Ellipsis = "(...)";
} // namespace

std::string inputLineText(const std::string& prompt, const std::string& input, bool masked)
{
    std::string shown = masked ? std::string(input.size(), '*') : input;
    if (prompt.size() + shown.size() <= ScreenWidth)
        return prompt + shown;
    if (prompt.size() <= TailColumns)
        return prompt + Ellipsis + shown.substr(shown.size() - (TailColumns - prompt.size()));
    std::string joined = prompt + shown;
    return Ellipsis + joined.substr(joined.size() - TailColumns);
}

ConsoleScreen::ConsoleScreen() : blankRow_(ScreenWidth, ' ') {}

void ConsoleScreen::clearLine()
{
    blankRow();
    output_.flush();
}

void ConsoleScreen::redraw()
{
    drawInputLine();
    output_.flush();
}

void ConsoleScreen::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatStringList(format, args);
    va_end(args);
    // Blank, text and input line leave in one write.
    blankRow();
    output_.writeText(text);
    drawInputLine();
    output_.flush();
}

void ConsoleScreen::blankRow()
{
    output_.moveToColumn0();
    output_.writeRaw(blankRow_.data(), WritableColumns);
    output_.moveToColumn0();
}

void ConsoleScreen::drawInputLine()
{
    // Without a terminal there is no input line to keep.
    if (!output_.outputIsTerminal())
        return;
    std::string line = inputLineText(prompt, input, masked_);
    if (line.size() > WritableColumns)
        line.resize(WritableColumns);
    output_.writeText(line);
}

void ConsoleScreen::refresh()
{
    blankRow();
    drawInputLine();
    output_.flush();
}

bool ConsoleScreen::pollKey()
{
    if (output_.takeResumed())
        refresh();
    platform::Key key = output_.readKey();
    switch (key.kind) {
    case platform::KeyKind::None:
    case platform::KeyKind::NoCharacter:
        // Arrows and function keys are consumed whole and change nothing.
        return false;
    case platform::KeyKind::Byte:
        break;
    }
    switch (key.code) {
    case platform::KeyBackspace:
        if (!input.empty())
            input.pop_back();
        refresh();
        return false;
    case platform::KeyEnter:
        return true;
    case platform::KeyEscape:
        return false;
    default:
        input.push_back(static_cast<char>(key.code));
        refresh();
        return false;
    }
}

void ConsoleScreen::setPrompt(const std::string& text)
{
    prompt = text;
    refresh();
}

void ConsoleScreen::setMasked(bool on)
{
    masked_ = on;
    refresh();
}
