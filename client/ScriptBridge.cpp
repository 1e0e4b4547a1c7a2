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
    timers.clear();
    requests.clear();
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
    timers.install(*interpreter);
    requests.attach(*interpreter);
    runScript("_onTick = []; _onPublic = []; _onPrivate = [];");
    // A native hands back no arrays, so the list is built as script text
    // made of literals only, and read once.
    runScript("function hubList() { return eval(_hubListText()); }");
}

void ClientApp::registerNatives()
{
    interpreter->addNative("function httpGet(url, callback?)", nativeHttpGet, this);
    scriptFiles.install(*interpreter, bot::ScriptFiles::GetAndPut::Listed);
    interpreter->addNative("function sayConsole(text)", nativeSayConsole, this);
    interpreter->addNative("function sayPublic(text)", nativeSayPublic, this);
    interpreter->addNative("function sayPrivate(user,text)", nativeSayPrivate, this);
    interpreter->addNative("function sayPublicTo(hub,text)", nativeSayPublicTo, this);
    interpreter->addNative("function sayPrivateTo(hub,user,text)", nativeSayPrivateTo, this);
    interpreter->addNative("function _hubListText()", nativeHubListText, this);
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
void ClientApp::enterHookHub(OpenHub& hub)
{
    hookHub = &hub;
    interpreter->setGlobal("_hub", interpreter->newInt(hub.number()));
    interpreter->setGlobal("_hubAddress", interpreter->newString(hub.address()));
}

void ClientApp::callPublicHooks(OpenHub& hub, const std::string& nick, const std::string& message)
{
    callChatHooks(hub, "_onPublic", nick, message);
}

void ClientApp::callPrivateHooks(OpenHub& hub, const std::string& nick, const std::string& message)
{
    callChatHooks(hub, "_onPrivate", nick, message);
}

void ClientApp::callChatHooks(OpenHub& hub, const char* list, const std::string& nick, const std::string& message)
{
    enterHookHub(hub);
    runHooks(bot::HookLoop(bot::LoopSpelling::Console, list, {nick, message}));
    hookHub = nullptr;
}

// The join and part hooks exist only for scripts that make the lists: a
// script that never names _onJoin or _onQuit sees no new variable, and a
// big hub's log-in burst costs no script run per user.
void ClientApp::callNickHooks(OpenHub& hub, const char* list, const char* prologue, const std::string& nick)
{
    if (!interpreter->getGlobalObject()->findChild(list))
        return;
    bot::HookLoop loop(bot::LoopSpelling::Console, list, {nick});
    loop.setPrologue(prologue);
    loop.setOnlyWhenNotEmpty(true);
    enterHookHub(hub);
    runHooks(loop);
    hookHub = nullptr;
}

void ClientApp::callJoinHooks(OpenHub& hub, const std::string& nick, bool atLogin)
{
    callNickHooks(hub, "_onJoin", atLogin ? "_joinAtLogin = 1; " : "_joinAtLogin = 0; ", nick);
}

void ClientApp::callQuitHooks(OpenHub& hub, const std::string& nick)
{
    callNickHooks(hub, "_onQuit", "", nick);
}

// With a callback the fetch runs while the main loop goes on, and the
// callback gets the body and the status (or "" and why) from the loop.
void ClientApp::nativeHttpGet(CScriptVar* scope, void* userdata)
{
    const std::string url = scope->getParameter("url")->getString();
    CScriptVar* callback = scope->getParameter("callback");
    if (bot::ScriptRequests::hasCallback(callback, "httpGet")) {
        static_cast<ClientApp*>(userdata)->requests.start(httpGetUrlRequest(url), callback, "httpGet");
        return;
    }
    scope->getReturnVar()->setString(httpGetUrl(url));
}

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

void ClientApp::nativeHubListText(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    std::string text = "[";
    for (const auto& hub : app->hubs) {
        if (text.size() > 1)
            text += ", ";
        text += "{number: " + std::to_string(hub->number()) + ", address: " + getJSString(hub->address())
            + ", nick: " + getJSString(hub->nick()) + ", connected: " + (hub->isConnected() ? "1" : "0") + "}";
    }
    scope->getReturnVar()->setString(text + "]");
}
