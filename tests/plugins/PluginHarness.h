#pragma once
// A host in the test process: an interpreter with the built-ins, a
// velt_console that records lines, an error callback that records texts,
// and one plug-in loaded through the same code velt-host uses.

#include "host/PluginSlot.h"
#include "plugins/PluginApi.h"
#include "tests/support/Waiting.h"
#include "velt/VeltScript.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PluginHarness {
public:
    // withConsole false leaves velt_console undefined.
    explicit PluginHarness(const std::string& pluginFile, bool withConsole = true);
    ~PluginHarness();

    // Runs script text; a script error fails the test.
    void run(const std::string& text);
    // The text of an expression's value.
    std::string eval(const std::string& expression);
    // Ticks the plug-in until a console line contains text.
    bool tickUntilLine(const std::string& text,
        std::chrono::milliseconds timeout = testsupport::Patience);
    void tick() { plugin_->tick(); }
    // Ticks the plug-in for span, and once more when it has passed: the
    // last tick comes after span whatever the scheduler did meanwhile.
    void tickThrough(std::chrono::milliseconds span);

    std::vector<std::string> consoleLines;
    static std::vector<std::string> reportedErrors;

    CScriptEngine engine;

private:
    static void recordError(const char* text);
    static void recordConsole(CScriptVar* scope, void* userdata);

    std::unique_ptr<PluginSlot> plugin_;
};
