// velt-host: runs a bot script headless, with plug-ins.
//
//   velt-host [--tick MS] [--run-for SECONDS] PLUGIN... SCRIPT
//   velt-host --help | --version
//
// Creates an interpreter with the built-in functions, the console
// program's Array.join, Array.push and String.split and the Clock, gives scripts
// velt_console(line) (prints the line) and host_quit() (ends the run),
// loads the plug-ins, runs the script file, then ticks the plug-ins every
// MS milliseconds (50 by default) and runs the _onTick hooks once a second,
// until the script calls host_quit(), the time given by --run-for has passed,
// or the process gets SIGINT or SIGTERM. Then every plug-in's plugin_onExit
// runs and the plug-ins are unloaded.

#include "bot/HookLoop.h"
#include "bot/SyntaxWarnings.h"
#include "bot/TickSchedule.h"
#include "common/ScriptFile.h"
#include "common/VisibleText.h"
#include "host/PluginSlot.h"
#include "platform/Clock.h"
#include "platform/ProgramLocation.h"
#include "plugins/PluginApi.h"
#include "velt/VeltScript.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Set from the signal handler, which can reach nothing else.
volatile std::sig_atomic_t stopSignalled = 0;

void onStopSignal(int) { stopSignalled = 1; }

#ifndef VELT_VERSION
#define VELT_VERSION "unknown"
#endif

enum class HostAction { Run, Help, Version, Usage };

struct HostOptions {
    HostAction action = HostAction::Run;
    unsigned tickMs = 50;
    long runForMs = -1;
    std::vector<std::string> plugins;
    std::string script;
};

const char Usage[] = "usage: velt-host [--tick MS] [--run-for SECONDS] PLUGIN... SCRIPT\n";

const char Help[] =
    "Runs the bot SCRIPT without a console, with the plug-ins loaded, until it calls\n"
    "host_quit(), the time of --run-for has passed, or SIGINT or SIGTERM comes.\n"
    "  PLUGIN             a plug-in file; \"record:FILE\" or \"engine:FILE\" names the form its\n"
    "                     plugin_onLoad takes (default: record for chatlink, engine otherwise)\n"
    "  --tick MS          tick the plug-ins every MS milliseconds (default: 50)\n"
    "  --run-for SECONDS  end the run after SECONDS (default: no limit)\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n";

HostOptions parseOptions(int argc, char** argv)
{
    HostOptions options;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if ((argument == "--tick" || argument == "--run-for") && i + 1 < argc) {
            double value = std::atof(argv[++i]);
            if (argument == "--tick")
                options.tickMs = value >= 1 ? static_cast<unsigned>(value) : 1;
            else
                options.runForMs = static_cast<long>(value * 1000);
        } else if (argument == "--help" || argument == "-h") {
            options.action = HostAction::Help;
            return options;
        } else if (argument == "--version" || argument == "-V") {
            options.action = HostAction::Version;
            return options;
        } else {
            rest.push_back(argument);
        }
    }
    if (rest.empty()) {
        options.action = HostAction::Usage;
        return options;
    }
    options.script = rest.back();
    rest.pop_back();
    options.plugins = rest;
    return options;
}

// Where the plug-ins were installed, found from where this program is, so
// that an installed tree works under any prefix.
std::string installedPluginFolder()
{
    std::string folder = platform::executableFolder();
    return folder.empty() ? folder : folder + "/" VELT_PLUGIN_FOLDER_FROM_PROGRAM;
}

void reportError(const char* text)
{
    std::fprintf(stderr, "ERROR: %s\n", text);
    std::fflush(stderr);
}

void nativeConsole(CScriptVar* scope, void*)
{
    // Lines of hub text and fetched pages among them: no control character
    // reaches the terminal.
    const std::string line = visibleText(scope->getParameter("line")->getString());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void nativeQuit(CScriptVar*, void* quitRequested) { *static_cast<bool*>(quitRequested) = true; }

template <typename Work>
void runGuarded(Work work)
{
    try {
        work();
    } catch (CScriptException* error) {
        reportError(error->errorText.c_str());
        delete error;
    } catch (const std::exception& error) {
        // Whatever fails below a script, the host and its plug-ins go on.
        reportError(error.what());
    }
}

void runText(CScriptEngine& engine, const std::string& text)
{
    runGuarded([&] { engine.execute(text); });
}

} // namespace

int main(int argc, char** argv)
{
    HostOptions options = parseOptions(argc, argv);
    switch (options.action) {
    case HostAction::Help:
        std::printf("%s%s", Usage, Help);
        return 0;
    case HostAction::Version:
        std::printf("velt-host %s\n", VELT_VERSION);
        return 0;
    case HostAction::Usage:
        std::fprintf(stderr, "%s%s", Usage, Help);
        return 2;
    case HostAction::Run:
        break;
    }
    std::string script;
    if (!readScriptFile(options.script, script)) {
        std::fprintf(stderr, "velt-host: cannot read %s\n", options.script.c_str());
        return 1;
    }
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    // The engine outlives the plug-ins: their natives and module state point
    // into it until plugin_onExit has returned.
    bool quitRequested = false;
    CScriptEngine engine;
    installBuiltins(&engine);
    installConsoleExtras(&engine);
    installClock(&engine);
    engine.addNative("function velt_console(line)", nativeConsole, nullptr);
    engine.addNative("function host_quit()", nativeQuit, &quitRequested);
    runText(engine, "_onTick = [];");

    std::vector<std::unique_ptr<PluginSlot>> plugins;
    PluginHostRecord record { &engine, reportError };
    const std::string pluginFolder = installedPluginFolder();
    for (const std::string& argument : options.plugins) {
        std::unique_ptr<PluginSlot> plugin(new PluginSlot(argument, pluginFolder));
        if (!plugin->isUsable()) {
            std::fprintf(stderr, "velt-host: %s\n", plugin->error().c_str());
            return 1;
        }
        plugin->load(&engine, record);
        plugins.push_back(std::move(plugin));
    }

    for (const std::string& warning : bot::syntaxWarnings(engine, options.script, script))
        std::fprintf(stderr, "velt-host: %s\n", visibleText(warning).c_str());
    runText(engine, script);

    const uint32_t started = platform::tickCount();
    bot::TickSchedule ticks(started);
    while (!quitRequested && !stopSignalled) {
        if (options.runForMs >= 0 && static_cast<long>(platform::tickCount() - started) >= options.runForMs)
            break;
        for (auto& plugin : plugins)
            plugin->tick();
        if (ticks.isDue(platform::tickCount())) {
            runGuarded([&engine] { bot::HookLoop(bot::LoopSpelling::Console, "_onTick", {}).run(engine); });
            engine.collectCycles();  // an idle bot's cycles go too, not only a busy one's
            ticks.ran(platform::tickCount());
        }
        platform::sleepMilliseconds(options.tickMs);
    }

    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it)
        (*it)->exit();
    plugins.clear();
    return 0;
}
