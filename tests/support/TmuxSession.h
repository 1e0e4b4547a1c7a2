#pragma once
// A real terminal for tests: a detached tmux session (80 by 24 unless told
// otherwise) running a command, typed into with send-keys, read with
// capture-pane and resized as a user drags a window's edge.

#include "tests/support/Waiting.h"

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class TmuxSession {
public:
    static bool available();

    // Starts the command in a new session with its own tmux server socket.
    explicit TmuxSession(const std::string& command, int width = 80, int height = 24);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux key names ("Enter", "BSpace", "Left", "C-c") or literal text.
    void sendKeys(const std::string& keyName);
    void type(const std::string& literal);
    // The program gets SIGWINCH, as from a terminal window changing size.
    void resize(int width, int height = 24);

    // The title the program running in the pane has set, or tmux's default.
    std::string paneTitle();
    // The visible rows, trailing blanks removed.
    std::vector<std::string> screen();
    // The visible rows with the attributes tmux shows them in, as escape
    // sequences of its own ("\033[1m" for bold).
    std::vector<std::string> screenWithAttributes();
    // From now on every byte the program writes to the terminal is appended
    // to the file at path, escapes and bells included.
    void recordOutput(const std::string& path);
    // The column of the pane's cursor, counted from 0; -1 if unknown.
    int cursorColumn();
    // Waits until the bottom-most non-empty row equals row and the cursor
    // stands in column.
    bool waitForCursor(const std::string& row, int column,
        std::chrono::milliseconds timeout = Patience);
    // The bottom-most row that is not empty, or "".
    std::string lastNonEmptyRow();
    // The rows above that one.
    std::vector<std::string> rowsAboveLastRow();
    // Waits until some row contains text.
    bool waitForText(const std::string& text,
        std::chrono::milliseconds timeout = Patience);
    // Rows that contain text, and a wait until there are at least count.
    size_t rowsWith(const std::string& text);
    bool waitForRowsWith(const std::string& text, size_t count,
        std::chrono::milliseconds timeout = Patience);
    // Waits until the bottom-most non-empty row equals row.
    bool waitForLastRow(const std::string& row,
        std::chrono::milliseconds timeout = Patience);

private:
    std::string tmux(const std::string& arguments);
    std::vector<std::string> capture(const std::string& command);

    std::string socket_;
};

} // namespace testsupport
