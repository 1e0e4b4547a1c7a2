#pragma once
// The input line at the bottom of the console: a prompt and what the user
// has typed, kept on the cursor's row while everything printed scrolls
// above it.

#include "client/EditLine.h"
#include "client/InputView.h"
#include "client/TerminalAttributes.h"
#include "platform/Terminal.h"

#include <functional>
#include <string>

class InputHistory;

class ConsoleScreen {
public:
    ConsoleScreen();
    ~ConsoleScreen();
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    // Blanks the cursor's row and leaves the cursor in its column 0.
    void clearLine();
    // Writes prompt and input at the cursor, as much of them as the row
    // holds around the cursor (InputView.h), and leaves the cursor where
    // the next character typed goes.
    void redraw();
    // printf-style; blanks the row, writes the text, draws the input line.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // As print("%s %s\n", stamp, text), the stamp dimmer and the text in
    // its look when attributes are on; the same bytes as print otherwise.
    void printLine(const std::string& stamp, const std::string& text, LineLook look);
    // Attributes and the bell reach only a terminal, and only once they
    // are allowed (off at first); plain mode keeps print's bytes.
    void setAttributes(bool on) { attributes_ = on && output_.outputIsTerminal(); }
    void ringBell();
    // Reads at most one key and edits the input; true only for Enter. Keys
    // from a terminal edit at the cursor (EditLine.h); bytes from a pipe are
    // added at the end, Backspace removing the last character.
    bool pollKey();
    void setPrompt(const std::string& text);
    void setMasked(bool on);

    // For keys from a terminal: Up and Down browse history (null: they do
    // nothing), and Tab calls complete on the input before the cursor, which
    // it may change, instead of adding a Tab (empty: Tab is added as any
    // other byte).
    void setHistory(InputHistory* history);
    void setCompletion(std::function<bool(std::string& input)> complete);

    // The interpreter's output sink: what it prints shows above the input
    // line; a last line it left without a line break is ended by
    // finishScriptOutput. Without a terminal the bytes pass as they are.
    void writeScriptOutput(const char* bytes, size_t length);
    void finishScriptOutput();

    // Lines printed while a batch is held leave together: the input line
    // is drawn and the output flushed once, as the last batch ends, not
    // after every line, so that a log-in burst of many hubs is not drawn
    // line by line. The bytes of each line are the same.
    class Batch {
    public:
        explicit Batch(ConsoleScreen& screen) : screen_(screen) { screen_.batchDepth_++; }
        ~Batch() { screen_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ConsoleScreen& screen_;
    };

    // The line typed so far; the caller takes it after Enter.
    const std::string& input() const { return line_.text(); }
    std::string takeInput() { return line_.take(); }
    std::string prompt;

    // For a caller that waits for a key instead of polling.
    platform::Terminal& terminal() { return output_; }

private:
    void blankRow();
    void drawInputLine();
    // Around each printed line: the row blanked (unless a batch left it
    // blank already), then the input line drawn and flushed, or left to
    // the end of the batch.
    void startLine();
    void finishLine();
    void endBatch();
    // clearLine then redraw, in one write.
    void refresh();
    void endPartialOutput();
    void takeNewWidth();
    void noteWritten(const std::string& text);
    void writeAttribute(const char* bytes);
    void editKey(const platform::Key& key);
    void plainKey(const platform::Key& key);
    void browseHistory(platform::NamedKey key);
    void completeInput();

    platform::Terminal output_;
    size_t width_;
    // Columns written on the cursor's row since it was blanked, and how far
    // the cursor stands back from their end.
    size_t rowColumns_ = 0;
    size_t cursorBack_ = 0;
    std::string blanks_;
    bool masked_ = false;
    bool attributes_ = false;
    // The row holds interpreter output without its line break, not the
    // input line.
    bool partialOutput_ = false;
    int batchDepth_ = 0;
    // A batch printed lines and has not drawn the input line since.
    bool batchPending_ = false;
    EditLine line_;
    InputView view_;
    InputHistory* history_ = nullptr;
    std::function<bool(std::string&)> complete_;
};
