// velt-host: runs a bot script headless, with plug-ins.
//
//   velt-host [--tick MS] [--run-for SECONDS] [--data DIR] [--file-limit MB]
//             [--folder-limit MB] PLUGIN... SCRIPT
//   velt-host --help | --version
//
// Creates an interpreter with the built-in functions, the console
// program's Array.join, Array.push and String.split and the Clock, gives scripts
// velt_console(line) (prints the line) and host_quit() (ends the run), the
// stored texts of DIR (fileGet, filePut, fileRemove, fileList) and the
// timers, loads the plug-ins, runs the script file, then ticks the plug-ins
// every MS milliseconds (50 by default), runs the _onTick hooks once a
// second and each timer when it is due, until the script calls host_quit(),
// the time given by --run-for has passed, or the process gets SIGINT or
// SIGTERM. Then every plug-in's plugin_onExit runs and the plug-ins are
// unloaded.

#include "bot/HookLoop.h"
#include "bot/ScriptFiles.h"
#include "bot/ScriptTimers.h"
#include "bot/SyntaxWarnings.h"
#include "bot/TickSchedule.h"
#include "common/DataFolder.h"
#include "common/FileStore.h"
#include "common/ScriptFile.h"
#include "common/VisibleText.h"
#include "host/PluginSlot.h"
#include "hub/AdcIdentity.h"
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
    // Where the scripts' texts are kept; empty: the data folder's files/.
    std::string dataFolder;
    FileStoreLimits fileLimits;
    std::vector<std::string> plugins;
    std::string script;
};

const char Usage[] = "usage: velt-host [--tick MS] [--run-for SECONDS] [--data DIR] [--file-limit MB] [--folder-limit MB]\n"
                      "                 PLUGIN... SCRIPT\n";

const char Help[] =
    "Runs the bot SCRIPT without a console, with the plug-ins loaded, until it calls\n"
    "host_quit(), the time of --run-for has passed, or SIGINT or SIGTERM comes.\n"
    "  PLUGIN             a plug-in file; \"record:FILE\" or \"engine:FILE\" names the form its\n"
    "                     plugin_onLoad takes (default: record for chatlink, engine otherwise)\n"
    "  --tick MS          tick the plug-ins every MS milliseconds (default: 50)\n"
    "  --run-for SECONDS  end the run after SECONDS (default: no limit)\n"
    "  --data DIR         keep the texts of filePut in DIR (default: ~/.local/share/velt/files);\n"
    "                     the ADC client id goes beside it, in DIR.adc-pid\n"
    "  --file-limit MB    the largest text filePut stores, in MiB (default: 16)\n"
    "  --folder-limit MB  the most the stored texts take together, in MiB (default: 256)\n"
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
        } else if (argument == "--data" && i + 1 < argc) {
            options.dataFolder = argv[++i];
            if (options.dataFolder.empty())
                options.action = HostAction::Usage;
        } else if ((argument == "--file-limit" || argument == "--folder-limit") && i + 1 < argc) {
            const long megabytes = std::atol(argv[++i]);
            if (megabytes < 1 || megabytes > (1L << 20))
                options.action = HostAction::Usage;
            size_t& limit = argument == "--file-limit" ? options.fileLimits.fileBytes : options.fileLimits.folderBytes;
            limit = size_t(megabytes) << 20;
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
    if (rest.empty() || options.action == HostAction::Usage) {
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

std::string filesFolder(const HostOptions& options)
{
    if (!options.dataFolder.empty())
        return options.dataFolder;
    const std::string folder = dataFolderPath();
    return folder.empty() ? folder : folder + "/files";
}

// The hub plug-in's ADC client id: a file of the host's own beside its data
// folder, so that a bot and the user's console on one hub are two clients.
void nameAdcPidFile(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!path.empty())
        setenv(AdcPidFileVariable, (path + ".adc-pid").c_str(), 1);
}

// How long the loop sleeps: a tick of the plug-ins, or less when a timer
// is due sooner.
unsigned sleepFor(unsigned tickMs, const bot::ScriptTimers& timers)
{
    const int timerDue = timers.millisecondsUntilNext();
    return timerDue >= 0 && unsigned(timerDue) < tickMs ? unsigned(timerDue) : tickMs;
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
    const std::string folder = filesFolder(options);
    nameAdcPidFile(folder);
    FileStore files(folder, options.fileLimits);
    files.removeStaleTemporaries();
    bot::ScriptFiles scriptFiles(files);
    CScriptEngine engine;
    // Declared after the engine, so dropped before it: they hold its functions.
    bot::ScriptTimers timers;
    installBuiltins(&engine);
    installConsoleExtras(&engine);
    installClock(&engine);
    // A plug-in's callbacks fail as the hooks do.
    engine.setErrorSink([](const std::string& text) { reportError(text.c_str()); });
    engine.addNative("function velt_console(line)", nativeConsole, nullptr);
    engine.addNative("function host_quit()", nativeQuit, &quitRequested);
    scriptFiles.install(engine, bot::ScriptFiles::GetAndPut::Hidden);
    timers.install(engine);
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
        timers.runDue([](const std::function<void()>& run) { runGuarded(run); });
        if (!quitRequested)
            platform::sleepMilliseconds(sleepFor(options.tickMs, timers));
    }

    timers.clear();
    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it)
        (*it)->exit();
    plugins.clear();
    return 0;
}
