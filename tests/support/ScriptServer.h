#pragma once
// A loopback server written in Python for the tests: started with its
// arguments, it prints "port N" as its first line once it listens, and ends
// when its standard input closes.

#include "tests/support/ChildProcess.h"

#include <string>
#include <vector>

namespace testsupport {

class ScriptServer {
public:
    ScriptServer(const std::string& python, const std::string& script, const std::vector<std::string>& arguments);

    // The port announced, or 0 when the server did not start.
    int port() const { return port_; }
    // What it printed, for a failure message.
    std::string output() { return process_.output(); }

private:
    static std::vector<std::string> withScript(const std::string& script, std::vector<std::string> arguments);

    ChildProcess process_;
    int port_ = 0;
};

} // namespace testsupport
