#include "client/ConsoleScreen.h"

#include "client/InputHistory.h"
#include "client/TextColumns.h"
#include "common/StringUtil.h"

#include <cstdarg>
#include <cstring>

namespace {
// Room for "(...)" and the tail, in columns less than the width.
constexpr size_t EllipsisColumns = 5;
const char* const Ellipsis = "(...)";
constexpr unsigned char KeyTab = 9;
} // namespace

std::string inputLineText(const std::string& prompt, const std::string& input, bool masked, size_t width)
{
    std::string shown = masked ? std::string(characterCount(input), '*') : input;
    size_t promptColumns = textColumns(prompt);
    if (promptColumns + textColumns(shown) <= width)
        return prompt + shown;
    size_t tail = width > EllipsisColumns ? width - EllipsisColumns : 0;
    if (promptColumns <= tail)
        return prompt + Ellipsis + trailingColumns(shown, tail - promptColumns);
    return Ellipsis + trailingColumns(prompt + shown, tail);
}

ConsoleScreen::ConsoleScreen()
{
    width_ = static_cast<size_t>(output_.columns());
}

ConsoleScreen::~ConsoleScreen() = default;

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
    startLine();
    output_.writeText(text);
    noteWritten(text);
    finishLine();
}

void ConsoleScreen::printLine(const std::string& stamp, const std::string& text, LineLook look)
{
    if (!attributes_) {
        print("%s %s\n", stamp.c_str(), text.c_str());
        return;
    }
    // The attribute bytes go raw: they take no column and no plain output.
    startLine();
    writeAttribute(StampStart);
    output_.writeText(stamp);
    writeAttribute(LookEnd);
    output_.writeText(" ", 1);
    const char* start = lookStart(look);
    writeAttribute(start);
    output_.writeText(text);
    if (*start)
        writeAttribute(LookEnd);
    output_.writeText("\n", 1);
    noteWritten(stamp + " " + text + "\n");
    finishLine();
}

void ConsoleScreen::startLine()
{
    // A line the batch printed before left the cursor on a fresh row.
    if (batchPending_ && rowColumns_ == 0 && !partialOutput_)
        return;
    blankRow();
}

void ConsoleScreen::finishLine()
{
    if (batchDepth_ > 0) {
        batchPending_ = true;
        return;
    }
    drawInputLine();
    output_.flush();
}

void ConsoleScreen::endBatch()
{
    if (--batchDepth_ > 0 || !batchPending_)
        return;
    batchPending_ = false;
    if (rowColumns_ == 0 && !partialOutput_)
        drawInputLine();
    output_.flush();
}

void ConsoleScreen::ringBell()
{
    if (!attributes_)
        return;
    writeAttribute(Bell);
    output_.flush();
}

void ConsoleScreen::writeAttribute(const char* bytes) { output_.writeRaw(bytes, std::strlen(bytes)); }

void ConsoleScreen::noteWritten(const std::string& text)
{
    size_t lineEnd = text.rfind('\n');
    if (lineEnd == std::string::npos)
        rowColumns_ += textColumns(text);
    else
        rowColumns_ = textColumns(text.substr(lineEnd + 1));
}

void ConsoleScreen::blankRow()
{
    endPartialOutput();
    // One column less than the width, so writing never wraps the cursor.
    blanks_.assign(width_ > 0 ? width_ - 1 : 0, ' ');
    output_.moveToColumn0();
    output_.writeRaw(blanks_.data(), blanks_.size());
    output_.moveToColumn0();
    rowColumns_ = 0;
}

void ConsoleScreen::drawInputLine()
{
    batchPending_ = false;
    // Without a terminal there is no input line to keep.
    if (!output_.outputIsTerminal())
        return;
    std::string line = leadingColumns(inputLineText(prompt, input, masked_, width_), width_ > 0 ? width_ - 1 : 0);
    output_.writeText(line);
    noteWritten(line);
}

void ConsoleScreen::refresh()
{
    blankRow();
    drawInputLine();
    output_.flush();
}

void ConsoleScreen::writeScriptOutput(const char* bytes, size_t length)
{
    if (length == 0)
        return;
    if (!output_.outputIsTerminal()) {
        output_.writeText(bytes, length);
        return;
    }
    if (!partialOutput_)
        blankRow();
    output_.writeText(bytes, length);
    noteWritten(std::string(bytes, length));
    partialOutput_ = bytes[length - 1] != '\n';
    if (!partialOutput_)
        drawInputLine();
    output_.flush();
}

void ConsoleScreen::endPartialOutput()
{
    if (!partialOutput_)
        return;
    partialOutput_ = false;
    output_.writeText("\n", 1);
}

void ConsoleScreen::finishScriptOutput()
{
    if (partialOutput_)
        refresh();
}

bool ConsoleScreen::pollKey()
{
    // Both flags are taken, whichever is set.
    bool resumed = output_.takeResumed();
    if (output_.takeResized())
        takeNewWidth();
    if (resumed)
        refresh();
    platform::Key key = output_.readKey();
    switch (key.kind) {
    case platform::KeyKind::None:
        return false;
    case platform::KeyKind::NoCharacter:
        // Other keys without a character are consumed whole and change nothing.
        browseHistory(key.name);
        return false;
    case platform::KeyKind::Byte:
        break;
    }
    switch (key.code) {
    case platform::KeyBackspace:
        // A whole character, not the last byte of one.
        input.resize(input.size() - lastCharacterLength(input));
        refresh();
        return false;
    case platform::KeyEnter:
        return true;
    case platform::KeyEscape:
        return false;
    case KeyTab:
        if (completeInput())
            return false;
        [[fallthrough]];
    default:
        input.push_back(static_cast<char>(key.code));
        refresh();
        return false;
    }
}

void ConsoleScreen::takeNewWidth()
{
    size_t width = static_cast<size_t>(output_.columns());
    // A terminal that reflows its lines on shrinking has wrapped the row
    // onto several rows: go up to where it starts and blank them all.
    if (width < width_ && rowColumns_ > width) {
        output_.clearFromRowsAbove(static_cast<int>((rowColumns_ - 1) / width));
        rowColumns_ = 0;
    }
    width_ = width;
    refresh();
}

void ConsoleScreen::browseHistory(platform::NamedKey key)
{
    // Keys from a pipe keep their old meaning: none.
    if (!history_ || !output_.inputIsTerminal())
        return;
    bool changed = key == platform::NamedKey::Up ? history_->older(input)
        : key == platform::NamedKey::Down        ? history_->newer(input)
                                                 : false;
    if (changed)
        refresh();
}

bool ConsoleScreen::completeInput()
{
    if (!complete_ || !output_.inputIsTerminal())
        return false;
    if (complete_(input))
        refresh();
    return true;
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

void ConsoleScreen::setHistory(InputHistory* history)
{
    history_ = history;
    if (history_)
        history_->restart();
}

void ConsoleScreen::setCompletion(std::function<bool(std::string&)> complete) { complete_ = std::move(complete); }
