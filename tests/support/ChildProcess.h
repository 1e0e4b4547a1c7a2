#pragma once
// Runs a program of the build with its standard input and output on pipes,
// as a user piping keys into it would, and reads what it prints.

#include "tests/support/Waiting.h"

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    // Starts program with arguments; standard error joins standard output.
    explicit ChildProcess(const std::string& program, const std::vector<std::string>& arguments = {},
        const std::string& workingDirectory = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write(const std::string& bytes);
    void closeInput();

    // Everything printed so far.
    std::string output();
    // Waits until the output contains text; false on time-out.
    bool waitForOutput(const std::string& text,
        std::chrono::milliseconds timeout = Patience);
    // Waits for the program to end; its exit status, or -1 on time-out (the
    // program is then killed) or when a signal ended it.
    int waitForExit(std::chrono::milliseconds timeout = Patience);
    int pid() const { return pid_; }

private:
    void drain(int waitMs);

    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::string collected_;
};

} // namespace testsupport
