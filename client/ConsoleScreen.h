#pragma once
// The input line at the bottom of the console: a prompt and what the user
// has typed, kept on the cursor's row while everything printed scrolls
// above it.

#include "platform/Terminal.h"

#include <string>

// The row as the width rule builds it (at most 80 bytes): the prompt and the
// input, or as many '*' as the input has bytes when masked, cut to "(...)"
// and the tail once both together pass 80.
std::string inputLineText(const std::string& prompt, const std::string& input, bool masked);

class ConsoleScreen {
public:
    ConsoleScreen();
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    // Blanks the cursor's row and leaves the cursor in its column 0.
    void clearLine();
    // Writes prompt and input at the cursor by the width rule.
    void redraw();
    // printf-style; blanks the row, writes the text, draws the input line.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reads at most one key and edits the input; true only for Enter.
    bool pollKey();
    void setPrompt(const std::string& text);
    void setMasked(bool on);

    std::string input;
    std::string prompt;

    // For a caller that waits for a key instead of polling.
    platform::Terminal& terminal() { return output_; }

private:
    void blankRow();
    void drawInputLine();
    // clearLine then redraw, in one write.
    void refresh();

    platform::Terminal output_;
    std::string blankRow_;
    bool masked_ = false;
};
