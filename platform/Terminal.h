#pragma once
// The console under the input line: standard output for text, row blanking
// and cursor moves when standard output is a terminal, and a keyboard read
// without echo and without waiting.
//
// Plain mode: when standard output is not a terminal, blanking and cursor
// moves write nothing; when standard input is not a terminal, its bytes are
// read as keys by the same rules, until end of input.

#include "platform/KeyDecoder.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

class Terminal {
public:
    // On a terminal, switches input to raw mode (no echo, no line editing);
    // the saved settings come back in the destructor and also when the
    // program is ended by a signal such as Ctrl-C.
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool outputIsTerminal() const { return outputIsTerminal_; }
    bool inputIsTerminal() const { return inputIsTerminal_; }

    // Text for the user, on standard output. It stays in the stream's
    // buffer until flush(), so that one screen update is one write.
    void writeText(const char* text, size_t length);
    void writeText(const std::string& text) { writeText(text.data(), text.size()); }
    void flush();

    // Console control, no effect in plain mode.
    void moveToColumn0();
    // The cursor columns to the left on its row.
    void moveLeft(size_t columns);
    void writeRaw(const char* bytes, size_t length);
    // Column 0 of the row rows above, then blank everything below it.
    void clearFromRowsAbove(int rows);

    // One key if one is waiting; never blocks.
    Key readKey();

    // The terminal's width in columns; 80 when it is unknown or in plain
    // mode.
    int columns() const;
    // True once after the terminal changed size.
    bool takeResized();

    // True once after the program continued from a Ctrl-Z stop: the screen
    // may have been written over meanwhile.
    bool takeResumed();

    // For a caller that waits on several sources: the descriptor to watch
    // (-1 once input has ended) and whether keys are already buffered.
    int inputDescriptor() const { return inputEnded_ ? -1 : 0; }
    bool hasBufferedKey() const { return decoder_.hasPending(); }
    // Standard input gave end of file (a pipe or file read to its end, a
    // terminal that hung up): no key will ever come again.
    bool inputEnded() const { return inputEnded_; }

private:
    void fill(int waitMilliseconds);

    FILE* terminalOut_ = nullptr;
    bool outputIsTerminal_ = false;
    bool inputIsTerminal_ = false;
    bool rawMode_ = false;
    bool inputEnded_ = false;
    KeyDecoder decoder_;
};

} // namespace platform
