/*
 * Drives a tmux server by running one shell command per operation and reading what it prints. Each
 * operation goes through tmux(), which adds the session's own socket name, and run(), which
 * collects standard output. Nothing of the screen is cached: the row queries take a new capture on
 * every call, and the waits repeat those queries as their condition. A tmux call that fails shows
 * up only as empty output, so queries then give no rows, an empty string or -1.
 */
#include "tests/support/TmuxSession.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace testsupport {

namespace {

// Makes text one shell word. Single quotes cannot be escaped inside single quotes, so each one
// closes the word, adds \' and reopens it: it's becomes 'it'\''s'.
std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

} // namespace

bool TmuxSession::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& command, int width, int height)
{
    static std::atomic<int> counter { 0 };
    // The process id keeps test programs running at once apart, the counter the sessions within
    // one program.
    socket_ = "velt-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    tmux("new-session -d -s main -x " + std::to_string(width) + " -y " + std::to_string(height) + " "
        + quote(command));
}

TmuxSession::~TmuxSession() { tmux("kill-server"); }

std::string TmuxSession::tmux(const std::string& arguments)
{
    // With /dev/null as configuration, the user's own tmux settings cannot change what the tests
    // see.
    return run("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
}

std::string TmuxSession::paneTitle()
{
    std::string title = tmux("display-message -p -t main '#{pane_title}'");
    if (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

void TmuxSession::sendKeys(const std::string& keyName) { tmux("send-keys -t main " + keyName); }

void TmuxSession::type(const std::string& literal)
{
    // tmux takes a trailing ';' for its command separator unless escaped.
    std::string text = literal;
    if (!text.empty() && text.back() == ';')
        text.insert(text.size() - 1, "\\");
    tmux("send-keys -t main -l " + quote(text));
}

void TmuxSession::resize(int width, int height)
{
    tmux("resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
}

int TmuxSession::cursorColumn()
{
    std::string column = tmux("display-message -p -t main '#{cursor_x}'");
    // atoi would turn empty output into 0, a valid column, so a missing number is caught first.
    if (column.empty() || column[0] < '0' || column[0] > '9')
        return -1;
    return std::atoi(column.c_str());
}

std::vector<std::string> TmuxSession::screen() { return capture("capture-pane -p -t main"); }

std::vector<std::string> TmuxSession::screenWithAttributes() { return capture("capture-pane -p -e -t main"); }

// Quoted twice because two shells read it: the inner quotes serve the one tmux starts for cat, the
// outer ones the one popen starts.
void TmuxSession::recordOutput(const std::string& path) { tmux("pipe-pane -o -t main " + quote("cat >> " + quote(path))); }

std::vector<std::string> TmuxSession::capture(const std::string& command)
{
    std::vector<std::string> rows;
    std::istringstream lines(tmux(command));
    std::string row;
    while (std::getline(lines, row)) {
        size_t end = row.find_last_not_of(' ');
        rows.push_back(end == std::string::npos ? "" : row.substr(0, end + 1));
    }
    return rows;
}

std::string TmuxSession::lastNonEmptyRow()
{
    std::vector<std::string> rows = screen();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!it->empty())
            return *it;
    }
    return "";
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds timeout)
{
    return waitForRowsWith(text, 1, timeout);
}

std::vector<std::string> TmuxSession::rowsAboveLastRow()
{
    std::vector<std::string> rows = screen();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    // The last row left is the one lastNonEmptyRow() returns; a blank screen has none and gives an
    // empty list.
    if (!rows.empty())
        rows.pop_back();
    return rows;
}

size_t TmuxSession::rowsWith(const std::string& text)
{
    size_t count = 0;
    // A row holding the text twice counts once, and text wrapped across two rows is not found.
    for (const std::string& row : screen()) {
        if (row.find(text) != std::string::npos)
            ++count;
    }
    return count;
}

bool TmuxSession::waitForRowsWith(const std::string& text, size_t count, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return rowsWith(text) >= count; }, timeout);
}

bool TmuxSession::waitForLastRow(const std::string& row, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return lastNonEmptyRow() == row; }, timeout);
}

bool TmuxSession::waitForCursor(const std::string& row, int column, std::chrono::milliseconds timeout)
{
    // The cursor is asked for only once the row matches.
    return waitUntil([&] { return lastNonEmptyRow() == row && cursorColumn() == column; }, timeout);
}

} // namespace testsupport

