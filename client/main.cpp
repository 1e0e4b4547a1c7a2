/*
 * Turns the parsed command line into help or version text on stdout, an error with the help on
 * stderr and exit status 2, or a running client.
 */
#include "client/ClientApp.h"
#include "client/CommandLine.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Skips the program name; with argc 0 the range is simply empty.
    CommandLine line = parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (line.action) {
    case CommandLineAction::Help:
        std::fputs(commandLineHelp().c_str(), stdout);
        return 0;
    case CommandLineAction::Version:
        std::fputs(commandLineVersion().c_str(), stdout);
        return 0;
    case CommandLineAction::Error:
        std::fprintf(stderr, "velt: %s\n%s", line.error.c_str(), commandLineHelp().c_str());
        return 2;
    case CommandLineAction::Run:
        break;
    }
    ClientApp app(line);
    app.run();
    return 0;
}
