#include "client/ScriptBridge.h"

#include "bot/HookLoop.h"
#include "client/ConsoleScreen.h"
#include "client/OpenHub.h"
#include "client/TimeStamp.h"
#include "common/StringUtil.h"
#include "common/VisibleText.h"
#include "hub/HubConnection.h"
#include "http/HttpClient.h"
#include "velt/VeltScript.h"

#include <exception>

ScriptBridge::ScriptBridge(ConsoleScreen& screen, HubDirectory& hubs, size_t memoryMB)
    : screen_(screen), hubs_(hubs), memoryMB_(memoryMB),
      eventHooks_(bot::LoopSpelling::Console, [this](const bot::HookLoop& loop) { runHooks(loop); })
{
    reset();
}

ScriptBridge::~ScriptBridge() = default;

void ScriptBridge::reset()
{
    interpreter_.reset();
    interpreter_.reset(new CScriptEngine);
    interpreter_->setOutputSink([this](const char* bytes, size_t length) { screen_.writeScriptOutput(bytes, length); });
    CScriptLimits limits = interpreter_->limits();
    limits.memoryBytes = memoryMB_ << 20;
    interpreter_->setLimits(limits);
    installBuiltins(interpreter_.get());
    installConsoleExtras(interpreter_.get());
    installClock(interpreter_.get());
    registerNatives();
    run("_onTick = []; _onPublic = []; _onPrivate = [];");
    interpreter_->addNative("function hubList()", nativeHubList, this);
}

void ScriptBridge::registerNatives()
{
    interpreter_->addNative("function httpGet(url)", nativeHttpGet, this);
    interpreter_->addNative("function fileGet(path)", nativeFileGet, this);
    interpreter_->addNative("function filePut(path,text)", nativeFilePut, this);
    interpreter_->addNative("function sayConsole(text)", nativeSayConsole, this);
    interpreter_->addNative("function sayPublic(text)", nativeSayPublic, this);
    interpreter_->addNative("function sayPrivate(user,text)", nativeSayPrivate, this);
    interpreter_->addNative("function sayPublicTo(hub,text)", nativeSayPublicTo, this);
    interpreter_->addNative("function sayPrivateTo(hub,user,text)", nativeSayPrivateTo, this);
}

void ScriptBridge::run(const std::string& text)
{
    runGuarded([&] { interpreter_->execute(text); });
}

void ScriptBridge::runHooks(const bot::HookLoop& loop)
{
    runGuarded([&] { loop.run(*interpreter_); });
}

void ScriptBridge::tick()
{
    runHooks(bot::HookLoop(bot::LoopSpelling::Console, "_onTick", {}));
    interpreter_->collectCycles();  // an idle bot's cycles go too, not only a busy one's
}

void ScriptBridge::runGuarded(const std::function<void()>& run)
{
    try {
        run();
    } catch (CScriptException* error) {
        screen_.print("%s Script error: %s\n", timeStamp().c_str(), error->errorText.c_str());
        delete error;
    } catch (const std::exception& error) {
        // A script must not end the client, whatever fails below it.
        screen_.print("%s Script error: %s\n", timeStamp().c_str(), error.what());
    }
    screen_.finishScriptOutput();
}

// The hooks learn which hub the event came from, and what they say goes
// back there.
void ScriptBridge::callHooks(OpenHub& hub, const HubEvent& event, bool atLogin)
{
    struct HookHubMark {
        OpenHub*& hookHub;
        ~HookHubMark() { hookHub = nullptr; }
    } mark { hookHub_ = &hub };
    eventHooks_.dispatch(*interpreter_, bot::HookHub { hub.number(), hub.address() }, event, atLogin);
}

OpenHub* ScriptBridge::speakingHub() { return hookHub_ ? hookHub_ : hubs_.currentOpenHub(); }

void ScriptBridge::nativeHttpGet(CScriptVar* scope, void*)
{
    std::string body = httpGetUrl(scope->getParameter("url")->getString(), consoleUrlRules);
    scope->getReturnVar()->setString(body);
}

// Registered so that scripts may call them; they touch no file.
void ScriptBridge::nativeFileGet(CScriptVar*, void*) {}
void ScriptBridge::nativeFilePut(CScriptVar*, void*) {}

void ScriptBridge::nativeSayConsole(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    // Often text fetched with httpGet, so as hostile as a hub's.
    const std::string shown = visibleText(scope->getParameter("text")->getString());
    bridge->screen_.print("%s %s\n", timeStamp().c_str(), shown.c_str());
}

void ScriptBridge::sayPublicOn(OpenHub* hub, const std::string& text)
{
    if (hub && hub->isConnected())
        hub->connection()->say(text);
    else
        screen_.print("%s Error sending public message: Hub not connected.\n", timeStamp().c_str());
}

void ScriptBridge::sayPrivateOn(OpenHub* hub, const std::string& nick, const std::string& text)
{
    if (hub && hub->isConnected())
        hub->connection()->sendPrivate(nick, text);
    else
        screen_.print("%s Error sending private message: Hub not connected.\n", timeStamp().c_str());
}

void ScriptBridge::nativeSayPublic(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    bridge->sayPublicOn(bridge->speakingHub(), scope->getParameter("text")->getString());
}

void ScriptBridge::nativeSayPrivate(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    bridge->sayPrivateOn(bridge->speakingHub(), scope->getParameter("user")->getString(),
        scope->getParameter("text")->getString());
}

namespace {

// A hub as a script names it: its number, or its address (its short name
// too) as a string.
std::string hubNamed(CScriptVar* hub)
{
    return hub->isInt() ? std::to_string(hub->getInt()) : hub->getString();
}

} // namespace

void ScriptBridge::nativeSayPublicTo(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    bridge->sayPublicOn(bridge->hubs_.findHub(hubNamed(scope->getParameter("hub"))), scope->getParameter("text")->getString());
}

void ScriptBridge::nativeSayPrivateTo(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    bridge->sayPrivateOn(bridge->hubs_.findHub(hubNamed(scope->getParameter("hub"))), scope->getParameter("user")->getString(),
        scope->getParameter("text")->getString());
}

void ScriptBridge::nativeHubList(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    CScriptEngine& engine = *bridge->interpreter_;
    CScriptValue list = engine.newArray();
    int index = 0;
    for (OpenHub* hub : bridge->hubs_.openHubs()) {
        CScriptValue entry = engine.newObject();
        entry->setMember("number", engine.newInt(hub->number()));
        entry->setMember("address", engine.newString(hub->address()));
        entry->setMember("nick", engine.newString(hub->nick()));
        entry->setMember("connected", engine.newInt(hub->isConnected() ? 1 : 0));
        list->setElement(index++, entry);
    }
    scope->setReturnValue(list);
}
