// The hub plug-in: one hub connection for a host's scripts. Everything the
// hub sends is shown through the host's script function velt_console, and
// chat is handed to the _onPublic and _onPrivate hook lists, arrivals and
// departures to _onJoin and _onQuit when the host's scripts made them.

#include "plugins/PluginApi.h"

#include "bot/HookLoop.h"
#include "common/StringUtil.h"
#include "common/TextEncoding.h"
#include "common/VisibleText.h"
#include "hub/HubAddress.h"
#include "hub/HubClient.h"
#include "hub/HubConnectAttempt.h"
#include "hub/HubDialer.h"
#include "hub/LoginList.h"
#include "platform/Clock.h"
#include "velt/VeltScript.h"

#include <exception>
#include <memory>
#include <string>

namespace {

// One set per loaded library: the host's interpreter and error callback,
// the current connection and the password stored for it.
struct ModuleState {
    CScriptEngine* interpreter = nullptr;
    void (*reportError)(const char*) = nullptr;
    std::unique_ptr<HubConnection> hub;
    std::string password;
    LoginList loginList;
    std::string encoding; // for the next connection; empty: bytes pass unchanged
};

ModuleState& module()
{
    static ModuleState state;
    return state;
}

// Runs script work, an error going to the host's callback.
template <typename Work>
void runGuarded(Work work)
{
    ModuleState& state = module();
    if (!state.interpreter)
        return;
    try {
        work(*state.interpreter);
    } catch (CScriptException* error) {
        if (state.reportError)
            state.reportError(error->errorText.c_str());
        delete error;
    } catch (const std::exception& error) {
        // A hook that fails below the script must not take the connection with it.
        if (state.reportError)
            state.reportError(error.what());
    }
}

void runText(const std::string& text)
{
    const std::string copy = text;
    runGuarded([&copy](CScriptEngine& engine) { engine.execute(copy); });
}

void runHooks(const bot::HookLoop& loop)
{
    runGuarded([&loop](CScriptEngine& engine) { loop.run(engine); });
}

// Hub text enters the script only as string literals; zero bytes, which
// would end the script text, are dropped.
std::string literalOf(const std::string& text) { return getJSString(withoutZeroBytes(text)); }

// What is shown of one hub line at most, as in the console.
constexpr size_t ShownLineLimit = 64 * 1024;

void showLine(const std::string& line)
{
    runText("velt_console(" + literalOf(cutShownLine(line, ShownLineLimit)) + ");");
}

void callHooks(const char* list, const std::string& nick, const std::string& message)
{
    runHooks(bot::HookLoop(bot::LoopSpelling::ChatLink, list, {nick, message}));
}

// Only scripts that made the list pay for it: without the global no script
// text runs, so a big hub's log-in burst costs nothing extra and no
// variable appears. The guard on the length keeps _jsti and _joinAtLogin
// untouched while the list is empty.
void callNickHooks(const char* list, const std::string& before, const std::string& nick)
{
    ModuleState& state = module();
    if (!state.interpreter || !state.interpreter->getGlobalObject()->findChild(list))
        return;
    bot::HookLoop loop(bot::LoopSpelling::ChatLink, list, {nick});
    loop.setPrologue(before);
    loop.setOnlyWhenNotEmpty(true);
    runHooks(loop);
}

void disconnect()
{
    ModuleState& state = module();
    state.password.clear();
    if (state.hub) {
        state.hub->close();
        state.hub.reset();
    }
}

void showEvent(const HubEvent& event, bool atLogin)
{
    ModuleState& state = module();
    switch (event.kind) {
    case HubEventKind::Public:
        showLine("<" + event.source + "> " + event.text);
        callHooks("_onPublic", event.source, event.text);
        break;
    case HubEventKind::Private:
        showLine("<@@" + event.source + "@@> " + event.text);
        callHooks("_onPrivate", event.source, event.text);
        break;
    case HubEventKind::Status:
        showLine("* " + event.text);
        break;
    case HubEventKind::Join:
        showLine("* Joins: " + event.source);
        callNickHooks("_onJoin", atLogin ? "_joinAtLogin = 1; " : "_joinAtLogin = 0; ", event.source);
        break;
    case HubEventKind::Quit:
        showLine("* Parts: " + event.source);
        callNickHooks("_onQuit", "", event.source);
        break;
    case HubEventKind::PasswordRequest:
        showLine("Username locked, sending password..");
        if (state.hub)
            state.hub->sendPassword(state.password);
        break;
    case HubEventKind::Disconnected:
        showLine("Disconnected from server.");
        if (state.hub)
            state.hub->close();
        break;
    default:
        break;
    }
}

void drainEvents()
{
    // The connection is looked up afresh for every event: a hook may have
    // disconnected or replaced it meanwhile.
    for (;;) {
        HubConnection* hub = module().hub.get();
        if (!hub)
            return;
        HubEvent event = hub->nextEvent();
        const bool atLogin = module().loginList.observe(event, platform::tickCount());
        if (event.kind == HubEventKind::None)
            return;
        showEvent(event, atLogin);
    }
}

// A URL's own port wins over the port argument; a URL that names no hub, or
// a hub that could not be joined over it, is one line and no connection.
bool connectUrl(const std::string& text, int port, const std::string& nick, long long share)
{
    HubAddress address;
    std::string error;
    if (!parseHubAddress(text, address, error)) {
        showLine("* " + error);
        return false;
    }
    if (!address.portGiven)
        address.port = port;
    std::unique_ptr<HubConnectAttempt> attempt = startHubConnect(address);
    attempt->runToEnd();
    module().hub = openHubConnection(*attempt, nick, share);
    if (!attempt->failure().empty())
        showLine("* Could not connect to " + text + ": " + attempt->failure() + ".");
    return true;
}

void nativeConnect(CScriptVar* scope, void*)
{
    disconnect();
    showLine("Trying to open a new hub connection...");
    const std::string nick = scope->getParameter("nick")->getString();
    const std::string address = scope->getParameter("address")->getString();
    const long long share = scope->getParameter("share")->getInt();
    const int port = scope->getParameter("port")->getInt();
    if (isHubUrl(address)) {
        if (!connectUrl(address, port, nick, share))
            return;
    } else {
        module().hub.reset(new HubClient(address, port, nick, share));
    }
    if (!module().encoding.empty())
        module().hub->setEncoding(module().encoding);
    module().password = scope->getParameter("pass")->getString();
    drainEvents();
}

void nativeDisconnect(CScriptVar*, void*)
{
    showLine("Disconnecting from hub.");
    disconnect();
}

void nativeSay(CScriptVar* scope, void*)
{
    if (module().hub)
        module().hub->say(scope->getParameter("message")->getString());
}

void nativePrivateMessage(CScriptVar* scope, void*)
{
    if (module().hub)
        module().hub->sendPrivate(scope->getParameter("user")->getString(), scope->getParameter("message")->getString());
}

void nativeConnected(CScriptVar* scope, void*)
{
    bool connected = module().hub && module().hub->isConnected();
    scope->getReturnVar()->setInt(connected ? 1 : 0);
}

void nativeEncoding(CScriptVar* scope, void*)
{
    const std::string name = scope->getParameter("name")->getString();
    const bool known = TextEncoding::isKnown(name);
    if (known)
        module().encoding = name;
    scope->getReturnVar()->setInt(known ? 1 : 0);
}

} // namespace

extern "C" void plugin_onLoad(void* argument)
{
    disconnect();
    const PluginHostRecord* record = static_cast<const PluginHostRecord*>(argument);
    ModuleState& state = module();
    state.interpreter = record->interpreter;
    state.reportError = record->reportError;
    state.interpreter->addNative("function nmdc_connect(address, port, nick, pass, share)", nativeConnect, nullptr);
    state.interpreter->addNative("function nmdc_disconnect()", nativeDisconnect, nullptr);
    state.interpreter->addNative("function nmdc_say(message)", nativeSay, nullptr);
    state.interpreter->addNative("function nmdc_pm(user, message)", nativePrivateMessage, nullptr);
    state.interpreter->addNative("function nmdc_connected()", nativeConnected, nullptr);
    state.interpreter->addNative("function nmdc_encoding(name)", nativeEncoding, nullptr);
    runText("_onPublic = []; _onPrivate = [];");
}

extern "C" void plugin_onTick() { drainEvents(); }

extern "C" void plugin_onExit() { disconnect(); }
