// The console program's script environment: the natives scripts call, and
// the hook lists the program walks for ticks and chat.

#include "client/ClientApp.h"

#include "client/ConsoleExtras.h"
#include "client/TimeStamp.h"
#include "common/StringUtil.h"
#include "common/VisibleText.h"
#include "hub/HubClient.h"
#include "http/HttpClient.h"
#include "script/VeltScript.h"

#include <exception>

void ClientApp::setupScript()
{
    interpreter.reset();
    interpreter.reset(new CScriptEngine);
    interpreter->setMemoryLimit(commandLine.scriptMemoryMB << 20);
    installBuiltins(interpreter.get());
    installConsoleExtras(interpreter.get());
    installClock(interpreter.get());
    registerNatives();
    runScript("_onTick = []; _onPublic = []; _onPrivate = [];");
}

void ClientApp::registerNatives()
{
    interpreter->addNative("function httpGet(url)", nativeHttpGet, this);
    interpreter->addNative("function fileGet(path)", nativeFileGet, this);
    interpreter->addNative("function filePut(path,text)", nativeFilePut, this);
    interpreter->addNative("function sayConsole(text)", nativeSayConsole, this);
    interpreter->addNative("function sayPublic(text)", nativeSayPublic, this);
    interpreter->addNative("function sayPrivate(user,text)", nativeSayPrivate, this);
}

void ClientApp::runScript(const std::string& text)
{
    try {
        interpreter->execute(text);
    } catch (CScriptException* error) {
        screen->print("%s Script error: %s\n", timeStamp().c_str(), error->errorText.c_str());
        delete error;
    } catch (const std::exception& error) {
        // A script must not end the client, whatever fails below it.
        screen->print("%s Script error: %s\n", timeStamp().c_str(), error.what());
    }
    screen->finishScriptOutput();
}

void ClientApp::callPublicHooks(const std::string& nick, const std::string& message)
{
    callChatHooks("_onPublic", nick, message);
}

void ClientApp::callPrivateHooks(const std::string& nick, const std::string& message)
{
    callChatHooks("_onPrivate", nick, message);
}

void ClientApp::callChatHooks(const char* list, const std::string& nick, const std::string& message)
{
    // Nick and message enter the script only as string literals, so no
    // text from the hub can become script code; zero bytes, which would end
    // the script text, are dropped.
    const std::string name = list;
    runScript("for(_jsti = 0; _jsti < " + name + ".length; _jsti++) " + name + "[_jsti]("
        + getJSString(withoutZeroBytes(nick)) + ", " + getJSString(withoutZeroBytes(message)) + ");");
}

// The join and part hooks exist only for scripts that make the lists: a
// script that never names _onJoin or _onQuit sees no new variable, and a
// big hub's log-in burst costs no script run per user.
namespace {

bool hasGlobal(CScriptEngine& interpreter, const char* name)
{
    return interpreter.getGlobalObject()->lookupChild(name) != nullptr;
}

// The chat hooks' loop over list with one nick argument, run only when the
// list has entries, so that an empty list leaves _jsti alone too.
std::string nickHookLoop(const std::string& list, const std::string& before, const std::string& nick)
{
    return "if (" + list + ".length > 0) { " + before + "for(_jsti = 0; _jsti < " + list + ".length; _jsti++) " + list
        + "[_jsti](" + getJSString(withoutZeroBytes(nick)) + "); }";
}

} // namespace

void ClientApp::callJoinHooks(const std::string& nick, bool atLogin)
{
    if (hasGlobal(*interpreter, "_onJoin"))
        runScript(nickHookLoop("_onJoin", atLogin ? "_joinAtLogin = 1; " : "_joinAtLogin = 0; ", nick));
}

void ClientApp::callQuitHooks(const std::string& nick)
{
    if (hasGlobal(*interpreter, "_onQuit"))
        runScript(nickHookLoop("_onQuit", "", nick));
}

void ClientApp::nativeHttpGet(CScriptVar* scope, void*)
{
    std::string body = httpGetUrl(scope->getParameter("url")->getString());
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

void ClientApp::nativeSayPublic(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    if (app->hubIsConnected())
        app->hub->say(scope->getParameter("text")->getString());
    else
        app->screen->print("%s Error sending public message: Hub not connected.\n", timeStamp().c_str());
}

void ClientApp::nativeSayPrivate(CScriptVar* scope, void* userdata)
{
    ClientApp* app = static_cast<ClientApp*>(userdata);
    if (app->hubIsConnected())
        app->hub->sendPrivate(scope->getParameter("user")->getString(), scope->getParameter("text")->getString());
    else
        app->screen->print("%s Error sending private message: Hub not connected.\n", timeStamp().c_str());
}
