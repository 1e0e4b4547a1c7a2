// The hub plug-in: hub connections for a host's scripts, numbered from 1.
// Everything a hub sends is shown through the host's script function
// velt_console (after the connection's number while there are several),
// and chat is handed to the _onPublic and _onPrivate hook lists, arrivals
// and departures to _onJoin and _onQuit when the host's scripts made them,
// with _hub set to the connection's number.

#include "plugins/PluginApi.h"

#include "bot/EventHooks.h"
#include "bot/HookLoop.h"
#include "common/StringUtil.h"
#include "common/TextEncoding.h"
#include "common/VisibleText.h"
#include "hub/HubAddress.h"
#include "hub/HubConnectAttempt.h"
#include "hub/HubDialer.h"
#include "hub/LoginList.h"
#include "platform/Clock.h"
#include "velt/VeltScript.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// How the hub plug-in names itself to hubs.
const ClientSoftware PluginSoftware { "<velt V:1,M:P,H:1/0/0,S:5>", "velt 1" };

// One hub connection and what belongs to it.
struct Connection {
    int number = 0;
    std::string address; // as the script gave it
    std::unique_ptr<HubConnection> hub;
    std::string password;
    LoginList loginList;
};

void runHooks(const bot::HookLoop& loop);

// One set per loaded library: the host's interpreter and error callback,
// the connections by number, and the one whose event the hooks run for.
struct ModuleState {
    CScriptEngine* interpreter = nullptr;
    const bot::EventHooks hooks { bot::LoopSpelling::ChatLink, runHooks };
    void (*reportError)(const char*) = nullptr;
    std::vector<std::unique_ptr<Connection>> connections;
    int hookConnection = 0;
    std::string encoding; // for the next connection; empty: bytes pass unchanged
};

ModuleState& module()
{
    static ModuleState state;
    return state;
}

Connection* findConnection(int number)
{
    for (const auto& connection : module().connections)
        if (connection->number == number)
            return connection.get();
    return nullptr;
}

// The connection a call without a number means: inside a hook the one the
// event came from, elsewhere 1.
int defaultConnection()
{
    const int hooked = module().hookConnection;
    return hooked ? hooked : 1;
}

HubConnection* hubOf(int number)
{
    Connection* connection = findConnection(number);
    return connection ? connection->hub.get() : nullptr;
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

// A line of one connection: tagged with its number while there are several.
void showLine(const Connection& connection, const std::string& line)
{
    showLine(module().connections.size() > 1 ? "[" + std::to_string(connection.number) + "] " + line : line);
}

// Hooks learn which connection the event came from, and what they say
// without a number goes back there.
class HookConnection {
public:
    explicit HookConnection(const Connection& connection) { module().hookConnection = connection.number; }
    ~HookConnection() { module().hookConnection = 0; }
    HookConnection(const HookConnection&) = delete;
    HookConnection& operator=(const HookConnection&) = delete;
};

void callHooks(const Connection& connection, const HubEvent& event, bool atLogin)
{
    ModuleState& state = module();
    if (!state.interpreter)
        return;
    HookConnection hooked(connection);
    state.hooks.dispatch(*state.interpreter, bot::HookHub { connection.number, connection.address }, event, atLogin);
}

void disconnect(int number)
{
    ModuleState& state = module();
    auto at = std::find_if(state.connections.begin(), state.connections.end(),
        [number](const std::unique_ptr<Connection>& connection) { return connection->number == number; });
    if (at == state.connections.end())
        return;
    (*at)->password.clear();
    if ((*at)->hub)
        (*at)->hub->close();
    state.connections.erase(at);
}

void disconnectAll()
{
    while (!module().connections.empty())
        disconnect(module().connections.front()->number);
}

void showEvent(Connection& connection, const HubEvent& event, bool atLogin)
{
    switch (event.kind) {
    case HubEventKind::Public:
        showLine(connection, "<" + event.source + "> " + event.text);
        callHooks(connection, event, atLogin);
        break;
    case HubEventKind::Private:
        showLine(connection, "<@@" + event.source + "@@> " + event.text);
        callHooks(connection, event, atLogin);
        break;
    case HubEventKind::Status:
        showLine(connection, "* " + event.text);
        break;
    case HubEventKind::Join:
        showLine(connection, "* Joins: " + event.source);
        callHooks(connection, event, atLogin);
        break;
    case HubEventKind::Quit:
        showLine(connection, "* Parts: " + event.source);
        callHooks(connection, event, atLogin);
        break;
    case HubEventKind::PasswordRequest:
        showLine(connection, "Username locked, sending password..");
        connection.hub->sendPassword(connection.password);
        break;
    case HubEventKind::Disconnected:
        showLine(connection, "Disconnected from server.");
        connection.hub->close();
        break;
    default:
        break;
    }
}

// How long one call may spend on a connection's events: a hub that sends
// faster than its hooks run would otherwise keep the queue from ever
// emptying, and the host would never get its tick, its signals or its
// other connections back. What is left waits for the next call.
constexpr uint32_t DrainTimeLimitMs = 200;

void drainEvents(int number)
{
    const uint32_t started = platform::tickCount();
    // The connection is looked up afresh for every event: a hook may have
    // disconnected or replaced it meanwhile.
    while (platform::tickCount() - started < DrainTimeLimitMs) {
        Connection* connection = findConnection(number);
        if (!connection || !connection->hub)
            return;
        HubEvent event = connection->hub->nextEvent();
        const bool atLogin = connection->loginList.observe(event, platform::tickCount());
        if (event.kind == HubEventKind::None)
            return;
        showEvent(*connection, event, atLogin);
    }
}

void drainAllEvents()
{
    std::vector<int> numbers;
    for (const auto& connection : module().connections)
        numbers.push_back(connection->number);
    for (int number : numbers)
        drainEvents(number);
}

// Any address connect takes, through the one dialer. An address's own port
// (a URL's, or a bare "host:port") wins over the port argument; a URL that
// names no hub, or a hub that could not be joined over it, is one line and
// no connection.
bool connectAddress(Connection& connection, const std::string& text, int port, const std::string& nick,
    long long share)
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
    connection.hub = openHubConnection(*attempt, nick, share, PluginSoftware);
    if (!attempt->failure().empty() && isHubUrl(text))
        showLine(connection, "* Could not connect to " + text + ": " + attempt->failure() + ".");
    return true;
}

// The number connect_on opens: the one asked for, or for 0 (or less) the
// lowest that no connection has.
int numberFor(int asked)
{
    if (asked > 0)
        return asked;
    int number = 1;
    while (findConnection(number))
        number++;
    return number;
}

Connection& addConnection(int number, const std::string& address)
{
    std::unique_ptr<Connection> added(new Connection);
    added->number = number;
    added->address = address;
    auto& connections = module().connections;
    auto at = std::find_if(connections.begin(), connections.end(),
        [number](const std::unique_ptr<Connection>& connection) { return connection->number > number; });
    return **connections.insert(at, std::move(added));
}

// Opens connection number in place of the one it had, if any.
void connect(CScriptVar* scope, int number)
{
    const std::string nick = scope->getParameter("nick")->getString();
    const std::string address = scope->getParameter("address")->getString();
    const long long share = scope->getParameter("share")->getInt();
    const int port = scope->getParameter("port")->getInt();
    disconnect(number);
    showLine("Trying to open a new hub connection...");
    Connection& connection = addConnection(number, address);
    scope->getReturnVar()->setInt(number);
    if (!connectAddress(connection, address, port, nick, share)) {
        disconnect(number);
        return;
    }
    if (!module().encoding.empty())
        connection.hub->setEncoding(module().encoding);
    connection.password = scope->getParameter("pass")->getString();
    drainEvents(number);
}

// A one-connection script's connect replaces its connection, as it always
// did: 1, or inside a hook the hook's own.
void nativeConnect(CScriptVar* scope, void*) { connect(scope, defaultConnection()); }
void nativeConnectOn(CScriptVar* scope, void*)
{
    connect(scope, numberFor(scope->getParameter("connection")->getInt()));
}

// The connection a call names in its last argument.
int connectionArgument(CScriptVar* scope) { return scope->getParameter("connection")->getInt(); }

void disconnectLine(int number)
{
    showLine("Disconnecting from hub.");
    disconnect(number);
}

void nativeDisconnect(CScriptVar*, void*) { disconnectLine(defaultConnection()); }
void nativeDisconnectOn(CScriptVar* scope, void*) { disconnectLine(connectionArgument(scope)); }

// Chat goes only to a hub that has let us in: one that gets it in the middle
// of its log-in never finishes it. A connected hub that has not yet says so
// in one line; either way the call gives 0, and 1 once it has gone.
HubConnection* speakingHub(int number)
{
    Connection* connection = findConnection(number);
    HubConnection* hub = connection ? connection->hub.get() : nullptr;
    if (!hub || hub->isLoggedIn())
        return hub;
    if (hub->isConnected())
        showLine(*connection, "* Not logged in to " + connection->address + " yet.");
    return nullptr;
}

void say(int number, CScriptVar* scope)
{
    HubConnection* hub = speakingHub(number);
    if (hub)
        hub->say(scope->getParameter("message")->getString());
    scope->getReturnVar()->setInt(hub ? 1 : 0);
}

void nativeSay(CScriptVar* scope, void*) { say(defaultConnection(), scope); }
void nativeSayOn(CScriptVar* scope, void*) { say(connectionArgument(scope), scope); }

void privateMessage(int number, CScriptVar* scope)
{
    HubConnection* hub = speakingHub(number);
    if (hub)
        hub->sendPrivate(scope->getParameter("user")->getString(), scope->getParameter("message")->getString());
    scope->getReturnVar()->setInt(hub ? 1 : 0);
}

void nativePrivateMessage(CScriptVar* scope, void*) { privateMessage(defaultConnection(), scope); }
void nativePrivateMessageOn(CScriptVar* scope, void*) { privateMessage(connectionArgument(scope), scope); }

// From the log-in on, not from the TCP connect: a bot that waits for this and
// then speaks is heard.
void connected(int number, CScriptVar* scope)
{
    HubConnection* hub = hubOf(number);
    scope->getReturnVar()->setInt(hub && hub->isLoggedIn() ? 1 : 0);
}

void nativeConnected(CScriptVar* scope, void*) { connected(defaultConnection(), scope); }
void nativeConnectedOn(CScriptVar* scope, void*) { connected(connectionArgument(scope), scope); }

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
    disconnectAll();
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
    // The script language passes exactly the declared arguments, so the
    // forms that name a connection have names of their own.
    state.interpreter->addNative(
        "function nmdc_connect_on(address, port, nick, pass, share, connection)", nativeConnectOn, nullptr);
    state.interpreter->addNative("function nmdc_disconnect_on(connection)", nativeDisconnectOn, nullptr);
    state.interpreter->addNative("function nmdc_say_on(message, connection)", nativeSayOn, nullptr);
    state.interpreter->addNative("function nmdc_pm_on(user, message, connection)", nativePrivateMessageOn, nullptr);
    state.interpreter->addNative("function nmdc_connected_on(connection)", nativeConnectedOn, nullptr);
    runText("_onPublic = []; _onPrivate = [];");
}

extern "C" void plugin_onTick() { drainAllEvents(); }

extern "C" void plugin_onExit() { disconnectAll(); }
