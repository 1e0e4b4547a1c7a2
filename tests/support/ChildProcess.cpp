/*
 * Starts a program with its standard streams on two pipes and lets a test feed it, read it and
 * wait for its end. Reading goes through drain, which adds at most one chunk to collected_, so a
 * search covers what was read since the start. No thread reads in the background: output moves
 * only while output, waitForOutput or waitForExit runs. The destructor kills and reaps a child
 * that waitForExit has not seen end.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
    const std::string& workingDirectory)
{
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // The copies that dup2 makes do not carry O_CLOEXEC, so they survive the exec while the
        // original pipe ends close there.
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        dup2(fromChild[1], STDERR_FILENO);
        // _exit skips the exit handlers and buffers copied from the parent. Status 126 tells a
        // failed chdir from 127, a failed exec.
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    // Writing to a child that has ended then fails with EPIPE, on which write returns, instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess()
{
    closeInput();
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
        ::close(output_);
}

void ChildProcess::write(const std::string& bytes)
{
    size_t sent = 0;
    while (input_ >= 0 && sent < bytes.size()) {
        ssize_t n = ::write(input_, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

void ChildProcess::closeInput()
{
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

void ChildProcess::drain(int waitMs)
{
    if (output_ < 0)
        return;
    pollfd watch { output_, POLLIN, 0 };
    if (poll(&watch, 1, waitMs) <= 0)
        return;
    char buffer[65536];
    ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n > 0) {
        collected_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
        ::close(output_);
        output_ = -1;
    }
}

std::string ChildProcess::output()
{
    // Stops at the first read that brings nothing; the 64 rounds bound the loop when a child
    // prints without pause.
    for (int i = 0; i < 64 && output_ >= 0; ++i) {
        size_t before = collected_.size();
        drain(0);
        if (collected_.size() == before)
            break;
    }
    return collected_;
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (collected_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || output_ < 0) {
            output();
            return collected_.find(text) != std::string::npos;
        }
        drain(10);
    }
    return true;
}

int ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            status_ = -1;
            break;
        }
        // Reading while waiting keeps a child with much to print from blocking on a full pipe and
        // never ending.
        drain(10);
    }
    output();
    return status_;
}

} // namespace testsupport
