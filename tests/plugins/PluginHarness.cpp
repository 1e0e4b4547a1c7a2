#include "tests/plugins/PluginHarness.h"

#include <gtest/gtest.h>

#include "tests/support/Waiting.h"


std::vector<std::string> PluginHarness::reportedErrors;

PluginHarness::PluginHarness(const std::string& pluginFile, bool withConsole)
{
    installBuiltins(&engine);
    if (withConsole)
        engine.addNative("function velt_console(line)", recordConsole, this);
    reportedErrors.clear();
    plugin_.reset(new PluginSlot(std::string(VELT_BINARY_DIR) + "/lib/" + pluginFile));
    EXPECT_TRUE(plugin_->isUsable()) << plugin_->error();
    if (plugin_->isUsable()) {
        PluginHostRecord record { &engine, recordError };
        plugin_->load(&engine, record);
    }
}

PluginHarness::~PluginHarness()
{
    if (plugin_->isUsable())
        plugin_->exit();
    plugin_.reset();
}

void PluginHarness::recordError(const char* text) { reportedErrors.push_back(text); }

void PluginHarness::recordConsole(CScriptVar* scope, void* userdata)
{
    static_cast<PluginHarness*>(userdata)->consoleLines.push_back(scope->getParameter("line")->getString());
}

void PluginHarness::run(const std::string& text)
{
    try {
        engine.execute(text);
    } catch (CScriptException* error) {
        ADD_FAILURE() << error->errorText;
        delete error;
    }
}

std::string PluginHarness::eval(const std::string& expression)
{
    try {
        return engine.evaluate(expression)->getString();
    } catch (CScriptException* error) {
        std::string text = "error: " + error->errorText;
        delete error;
        return text;
    }
}

bool PluginHarness::tickUntilLine(const std::string& text, std::chrono::milliseconds timeout)
{
    auto shown = [&] {
        for (const std::string& line : consoleLines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    // Each look ticks the plug-in once, which is what makes the line come.
    return testsupport::waitUntil([&] { return shown() || (plugin_->tick(), shown()); }, timeout,
        std::chrono::milliseconds(2));
}

void PluginHarness::tickThrough(std::chrono::milliseconds span)
{
    // The span is a time the plug-in itself counts (the log-in list's quiet
    // time), so its end is the condition waited for.
    const auto end = std::chrono::steady_clock::now() + span;
    testsupport::waitUntil([&] {
        plugin_->tick();
        return std::chrono::steady_clock::now() >= end;
    }, span + testsupport::Patience, std::chrono::milliseconds(2));
    plugin_->tick();
}
