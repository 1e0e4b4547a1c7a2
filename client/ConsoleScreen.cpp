#include "client/ConsoleScreen.h"

#include "client/InputHistory.h"
#include "client/TextColumns.h"
#include "common/StringUtil.h"

#include <cstdarg>
#include <cstring>

namespace {
constexpr unsigned char KeyTab = 9;
} // namespace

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
    cursorBack_ = 0;
}

void ConsoleScreen::drawInputLine()
{
    batchPending_ = false;
    // Without a terminal there is no input line to keep.
    if (!output_.outputIsTerminal())
        return;
    const std::string& text = line_.text();
    InputRow row = masked_
        ? view_.layout(prompt, std::string(characterCount(text), '*'), characterCount(line_.beforeCursor()), width_)
        : view_.layout(prompt, text, line_.cursor(), width_);
    output_.writeText(row.text);
    noteWritten(row.text);
    // Counted from the input line's own start: text printed before it on
    // the row is behind the cursor either way.
    size_t rowColumns = textColumns(row.text);
    cursorBack_ = rowColumns > row.cursorColumn ? rowColumns - row.cursorColumn : 0;
    output_.moveLeft(cursorBack_);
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
    if (key.kind == platform::KeyKind::None)
        return false;
    if (key.kind == platform::KeyKind::Byte && key.code == platform::KeyEnter)
        return true;
    if (output_.inputIsTerminal())
        editKey(key);
    else
        plainKey(key);
    return false;
}

void ConsoleScreen::editKey(const platform::Key& key)
{
    if (key.kind == platform::KeyKind::Byte && key.code == KeyTab && complete_)
        completeInput();
    else if (line_.apply(key))
        refresh();
    else if (key.kind == platform::KeyKind::NoCharacter)
        browseHistory(key.name);
}

void ConsoleScreen::plainKey(const platform::Key& key)
{
    // Bytes from a pipe keep their first meanings: Escape and keys without a
    // character change nothing, Backspace removes the last character, and
    // every other byte is added, an Alt key's as after an Escape.
    if (key.kind == platform::KeyKind::NoCharacter || key.code == platform::KeyEscape)
        return;
    if (key.code == platform::KeyBackspace)
        line_.deleteBefore();
    else
        line_.insert(key.code);
    refresh();
}

void ConsoleScreen::takeNewWidth()
{
    size_t width = static_cast<size_t>(output_.columns());
    // A terminal that reflows its lines on shrinking has wrapped the row
    // onto several rows and the cursor with it: go up to where the row
    // starts and blank them all.
    if (width < width_ && rowColumns_ > width) {
        size_t cursorAt = cursorBack_ > 0 ? rowColumns_ - cursorBack_ : rowColumns_ - 1;
        output_.clearFromRowsAbove(static_cast<int>(cursorAt / width));
        rowColumns_ = 0;
        cursorBack_ = 0;
    }
    width_ = width;
    refresh();
}

void ConsoleScreen::browseHistory(platform::NamedKey key)
{
    if (!history_)
        return;
    std::string text = line_.text();
    bool changed = key == platform::NamedKey::Up ? history_->older(text)
        : key == platform::NamedKey::Down        ? history_->newer(text)
                                                 : false;
    if (changed) {
        line_.set(std::move(text));
        refresh();
    }
}

void ConsoleScreen::completeInput()
{
    // At the end of the line this completes the last word, as it always did.
    std::string head = line_.beforeCursor();
    if (complete_(head)) {
        line_.replaceBeforeCursor(head);
        refresh();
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

void ConsoleScreen::setHistory(InputHistory* history)
{
    history_ = history;
    if (history_)
        history_->restart();
}

void ConsoleScreen::setCompletion(std::function<bool(std::string&)> complete) { complete_ = std::move(complete); }
