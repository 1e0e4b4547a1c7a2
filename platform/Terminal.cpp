#include "platform/Terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// The signal handler must reach the saved settings without an object, so
// they live here for the one terminal a process has.
termios savedSettings;
termios rawSettings;
volatile sig_atomic_t settingsSaved = 0;
volatile sig_atomic_t resumedFromStop = 0;
volatile sig_atomic_t resized = 0;

void noteResize(int) { resized = 1; }

void restoreSettings()
{
    if (settingsSaved)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
}

void restoreAndReraise(int signalNumber)
{
    restoreSettings();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Ctrl-Z: the shell gets its terminal back while the program is stopped,
// and the input line gets raw mode back when it continues.
void suspendWithSettingsRestored(int)
{
    restoreSettings();
    std::signal(SIGTSTP, SIG_DFL);
    // The signal is blocked while its handler runs: unblock it so that the
    // stop happens here and now.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);
    // Running again.
    if (settingsSaved)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &rawSettings);
    resumedFromStop = 1;
    std::signal(SIGTSTP, suspendWithSettingsRestored);
}

void installRestoringHandlers()
{
    std::signal(SIGTSTP, suspendWithSettingsRestored);
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT }) {
        struct sigaction action {};
        action.sa_handler = restoreAndReraise;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signalNumber, &action, nullptr);
    }
}

constexpr int UnknownWidth = 80;

// A sequence cut between two reads is completed from this much more input.
constexpr int EscapeSequenceWaitMs = 25;

} // namespace

Terminal::Terminal()
{
    terminalOut_ = stdout;
    outputIsTerminal_ = isatty(STDOUT_FILENO) == 1;
    inputIsTerminal_ = isatty(STDIN_FILENO) == 1;
    if (outputIsTerminal_) {
        // SA_RESTART keeps writes going; the main loop's poll still wakes.
        struct sigaction action {};
        action.sa_handler = noteResize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &action, nullptr);
    }
    if (inputIsTerminal_ && tcgetattr(STDIN_FILENO, &savedSettings) == 0) {
        termios raw = savedSettings;
        // No echo, no line editing, CR arrives as CR. ISIG stays on so that
        // Ctrl-C still ends the program.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        rawSettings = raw;
        settingsSaved = 1;
        installRestoringHandlers();
        rawMode_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
    }
    // Standard input is never switched to non-blocking (the flag would be
    // shared with the shell); every read is preceded by a poll instead.
    if (fcntl(STDIN_FILENO, F_GETFL, 0) < 0)
        inputEnded_ = true;
}

Terminal::~Terminal()
{
    if (outputIsTerminal_)
        std::signal(SIGWINCH, SIG_DFL);
    std::fflush(stdout);
    if (rawMode_)
        restoreSettings();
    settingsSaved = 0;
}

void Terminal::writeText(const char* text, size_t length) { std::fwrite(text, 1, length, terminalOut_); }

void Terminal::flush() { std::fflush(terminalOut_); }

void Terminal::moveToColumn0()
{
    if (outputIsTerminal_)
        writeText("\r", 1);
}

void Terminal::moveLeft(size_t columns)
{
    if (outputIsTerminal_ && columns > 0)
        writeText("\x1b[" + std::to_string(columns) + "D");
}

void Terminal::clearFromRowsAbove(int rows)
{
    if (!outputIsTerminal_)
        return;
    std::string control = "\r";
    if (rows > 0)
        control += "\x1b[" + std::to_string(rows) + "A";
    control += "\x1b[J";
    writeText(control);
}

void Terminal::writeRaw(const char* bytes, size_t length)
{
    if (outputIsTerminal_)
        writeText(bytes, length);
}

void Terminal::fill(int waitMilliseconds)
{
    if (inputEnded_)
        return;
    pollfd watch { STDIN_FILENO, POLLIN, 0 };
    if (poll(&watch, 1, waitMilliseconds) <= 0)
        return;
    char buffer[256];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0)
        decoder_.feed(buffer, static_cast<size_t>(n));
    else if (n == 0 && (!inputIsTerminal_ || (watch.revents & POLLHUP)))
        inputEnded_ = true; // end of a pipe or file, or a terminal that hung up: no more keys, ever
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        inputEnded_ = true;
}

int Terminal::columns() const
{
    winsize size {};
    if (!outputIsTerminal_ || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return UnknownWidth;
    return size.ws_col;
}

bool Terminal::takeResized()
{
    if (!resized)
        return false;
    resized = 0;
    return true;
}

bool Terminal::takeResumed()
{
    if (!resumedFromStop)
        return false;
    resumedFromStop = 0;
    return true;
}

Key Terminal::readKey()
{
    if (!decoder_.hasPending())
        fill(0);
    Key key = decoder_.next(inputEnded_);
    if (key.kind == KeyKind::None && decoder_.hasPending()) {
        // An escape sequence split across reads: give it a moment to finish.
        fill(inputIsTerminal_ ? EscapeSequenceWaitMs : 0);
        key = decoder_.next(true);
    }
    return key;
}

} // namespace platform
