/*
 * Runs a Python script as a child process and takes its port from the "port N" it prints first.
 */
#include "tests/support/ScriptServer.h"

#include <cstdlib>

namespace testsupport {

std::vector<std::string> ScriptServer::withScript(const std::string& script, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), script);
    return arguments;
}

ScriptServer::ScriptServer(const std::string& python, const std::string& script,
    const std::vector<std::string>& arguments)
    : process_(python, withScript(script, arguments))
{
    if (!process_.waitForOutput("\n"))
        return;
    const std::string announced = process_.output();
    // For "port 4711\n", atoi starts after the five-character prefix and stops at the newline;
    // other output leaves port_ at 0.
    if (announced.rfind("port ", 0) == 0)
        port_ = std::atoi(announced.c_str() + 5);
}

} // namespace testsupport
