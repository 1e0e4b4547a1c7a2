// The console program's script environment: the natives scripts call, and
// the hook lists the program walks for ticks and chat.

#include "client/ClientApp.h"

#include "bot/HookLoop.h"
#include "client/TimeStamp.h"
#include "common/StringUtil.h"
#include "common/VisibleText.h"
#include "hub/HubConnection.h"
#include "http/HttpClient.h"
#include "velt/VeltScript.h"

#include <exception>

void ClientApp::setupScript()
{
    interpreter.reset();
    interpreter.reset(new CScriptEngine);
    interpreter->setOutputSink([this](const char* bytes, size_t length) { screen->writeScriptOutput(bytes, length); });
    CScriptLimits limits = interpreter->limits();
    limits.memoryBytes = commandLine.scriptMemoryMB << 20;
    interpreter->setLimits(limits);
    installBuiltins(interpreter.get());
    installConsoleExtras(interpreter.get());
    installClock(interpreter.get());
    registerNatives();
    runScript("_onTick = []; _onPublic = []; _onPrivate = [];");
    interpreter->addNative("function hubList()", nativeHubList, this);
}

void ClientApp::registerNatives()
{
    interpreter->addNative("function httpGet(url)", nativeHttpGet, this);
    interpreter->addNative("function fileGet(path)", nativeFileGet, this);
    interpreter->addNative("function filePut(path,text)", nativeFilePut, this);
    interpreter->addNative("function sayConsole(text)", nativeSayConsole, this);
    interpreter->addNative("function sayPublic(text)", nativeSayPublic, this);
    interpreter->addNative("function sayPrivate(user,text)", nativeSayPrivate, this);
    interpreter->addNative("function sayPublicTo(hub,text)", nativeSayPublicTo, this);
    interpreter->addNative("function sayPrivateTo(hub,user,text)", nativeSayPrivateTo, this);
}

void ClientApp::runScript(const std::string& text)
{
    runGuarded([&] { interpreter->execute(text); });
}

void ClientApp::runHooks(const bot::HookLoop& loop)
{
    runGuarded([&] { loop.run(*interpreter); });
}

void ClientApp::runGuarded(const std::function<void()>& run)
{
    try {
        run();
    } catch (CScriptException* error) {
        screen->print("%s Script error: %s\n", timeStamp().c_str(), error->errorText.c_str());
        delete error;
    } catch (const std::exception& error) {
        // A script must not end the client, whatever fails below it.
        screen->print("%s Script error: %s\n", timeStamp().c_str(), error.what());
    }
    screen->finishScriptOutput();
}

// The hooks learn which hub the event came from, and what they say goes
// back there.
void ClientApp::callHooks(OpenHub& hub, const HubEvent& event, bool atLogin)
{
    struct HookHubMark {
        OpenHub*& hookHub;
        ~HookHubMark() { hookHub = nullptr; }
    } mark { hookHub = &hub };
    eventHooks.dispatch(*interpreter, bot::HookHub { hub.number(), hub.address() }, event, atLogin);
}

void ClientApp::nativeHttpGet(CScriptVar* scope, void*)
{
    std::string body = httpGetUrl(scope->getParameter("url")->getString(), consoleUrlRules);
    scope->getReturnVar()->setString(body);
}

// Registered so that scripts may call them; they touch no file.
void ClientApp::nativeFileGet(CScriptVar*, void*) {}
void ClientApp::nativeFilePut(CScriptVar*, void*) {}

void ClientApp::nativeSayConsole(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    // Often text fetched with httpGet, so as hostile as a hub's.
    const std::string shown = visibleText(scope->getParameter("text")->getString());
    app->screen->print("%s %s\n", timeStamp().c_str(), shown.c_str());
}

void ClientApp::sayPublicOn(OpenHub* hub, const std::string& text)
{
    if (hub && hub->isConnected())
        hub->connection()->say(text);
    else
        screen->print("%s Error sending public message: Hub not connected.\n", timeStamp().c_str());
}

void ClientApp::sayPrivateOn(OpenHub* hub, const std::string& nick, const std::string& text)
{
    if (hub && hub->isConnected())
        hub->connection()->sendPrivate(nick, text);
    else
        screen->print("%s Error sending private message: Hub not connected.\n", timeStamp().c_str());
}

void ClientApp::nativeSayPublic(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    app->sayPublicOn(app->speakingHub(), scope->getParameter("text")->getString());
}

void ClientApp::nativeSayPrivate(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    app->sayPrivateOn(app->speakingHub(), scope->getParameter("user")->getString(),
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

void ClientApp::nativeSayPublicTo(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    app->sayPublicOn(app->findHub(hubNamed(scope->getParameter("hub"))), scope->getParameter("text")->getString());
}

void ClientApp::nativeSayPrivateTo(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    app->sayPrivateOn(app->findHub(hubNamed(scope->getParameter("hub"))), scope->getParameter("user")->getString(),
        scope->getParameter("text")->getString());
}

void ClientApp::nativeHubList(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    CScriptEngine& engine = *app->interpreter;
    CScriptValue list = engine.newArray();
    int index = 0;
    for (const auto& hub : app->hubs) {
        CScriptValue entry = engine.newObject();
        entry->setMember("number", engine.newInt(hub->number()));
        entry->setMember("address", engine.newString(hub->address()));
        entry->setMember("nick", engine.newString(hub->nick()));
        entry->setMember("connected", engine.newInt(hub->isConnected() ? 1 : 0));
        list->setElement(index++, entry);
    }
    scope->setReturnValue(list);
}
