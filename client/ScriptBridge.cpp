/*
 * Ties the script interpreter to the console client in both directions. Scripts reach out through
 * natives, static functions that get the bridge back from userdata and use it to print, chat,
 * fetch pages and list hubs. The client reaches in through ticks, hub events, due timers and ended
 * web requests, and these runs go through runGuarded(), which turns a script's error into a screen
 * line. While a hub's event is handled, hookHub_ decides where plain chat goes. reset() replaces
 * the interpreter, so what holds its functions must be emptied first.
 */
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

// The lambda looks up interpreter_ through the bridge at each run, so eventHooks_ can stay const
// and still work after reset() has put in another engine.
ScriptBridge::ScriptBridge(ConsoleScreen& screen, HubDirectory& hubs, size_t memoryMB, FileStore& files)
    : screen_(screen), hubs_(hubs), memoryMB_(memoryMB), scriptFiles_(files),
      eventHooks_(bot::LoopSpelling::Console, [this](const bot::HookLoop& loop) { runHooks(loop); })
{
    // Called from the body, when timers_ and requests_, declared after interpreter_, have been
    // constructed; reset() clears both.
    reset();
}

ScriptBridge::~ScriptBridge()
{
    // The script functions they hold are let go while interpreter_ still lives; as a member it is
    // destroyed only after this body.
    timers_.clear();
    requests_.clear();
}

void ScriptBridge::reset()
{
    // The order matters here: timers_ and requests_ outlive the engine destroyed below, and would
    // otherwise keep functions of an engine that is gone.
    timers_.clear();
    requests_.clear();
    // Emptied in a step of its own, so that the old engine is destroyed before the new one is
    // built; reset(new ...) alone would have both in memory for a moment.
    interpreter_.reset();
    interpreter_.reset(new CScriptEngine);
    interpreter_->setOutputSink([this](const char* bytes, size_t length) { screen_.writeScriptOutput(bytes, length); });
    // Starts from the engine's own limits, so that only the memory bound changes. The shift turns
    // megabytes into bytes: 64 becomes 67108864.
    CScriptLimits limits = interpreter_->limits();
    limits.memoryBytes = memoryMB_ << 20;
    interpreter_->setLimits(limits);
    installBuiltins(interpreter_.get());
    installConsoleExtras(interpreter_.get());
    installClock(interpreter_.get());
    registerNatives();
    timers_.install(*interpreter_);
    requests_.attach(*interpreter_);
    // The lists exist before any script runs, so a tick without a loaded script finds an empty
    // list.
    run("_onTick = []; _onPublic = []; _onPrivate = [];");
    interpreter_->addNative("function hubList()", nativeHubList, this);
}

void ScriptBridge::registerNatives()
{
    // Each native gets this as its userdata and casts it back to ScriptBridge*, so no other
    // pointer may be passed here. A new engine knows none of them, hence the registration at every
    // reset().
    interpreter_->addNative("function httpGet(url, callback?)", nativeHttpGet, this);
    scriptFiles_.install(*interpreter_, bot::ScriptFiles::GetAndPut::Listed);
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
    // The hooks run before the collection, so cycles they leave behind can go in the same tick.
    runHooks(bot::HookLoop(bot::LoopSpelling::Console, "_onTick", {}));
    interpreter_->collectCycles();  // an idle bot's cycles go too, not only a busy one's
}

// Like the ticks, between events: each failing timer or callback is a
// script error line of its own, and the others still run.
void ScriptBridge::runDueWork()
{
    const bot::ScriptTimers::Guard guard = [this](const std::function<void()>& run) { runGuarded(run); };
    timers_.runDue(guard);
    requests_.runEnded(guard);
}

int ScriptBridge::addWaits(std::vector<int>& readable, std::vector<int>& writable) const
{
    HttpRequestQueue::Waits web;
    requests_.addWaits(web);
    // Appended, not assigned: the caller's lists may already hold descriptors of its own.
    readable.insert(readable.end(), web.readable.begin(), web.readable.end());
    writable.insert(writable.end(), web.writable.begin(), web.writable.end());
    const int timerDue = timers_.millisecondsUntilNext();
    // Takes the shorter wait, where a negative one means no limit. Timer 200 with web -1 gives
    // 200, 200 with 50 gives 50, and -1 with -1 stays -1; a plain minimum would let -1 hide a real
    // limit.
    if (timerDue >= 0 && (web.timeoutMs < 0 || timerDue < web.timeoutMs))
        return timerDue;
    return web.timeoutMs;
}

void ScriptBridge::runGuarded(const std::function<void()>& run)
{
    try {
        // Script errors are thrown as pointers, so the handler below has to delete them; the
        // standard exceptions are caught by reference and need no such step.
        run();
    } catch (CScriptException* error) {
        screen_.print("%s Script error: %s\n", timeStamp().c_str(), error->errorText.c_str());
        delete error;
    } catch (const std::exception& error) {
        // A script must not end the client, whatever fails below it.
        screen_.print("%s Script error: %s\n", timeStamp().c_str(), error.what());
    }
    // Reached after a good run and after either handler, so one run's output is finished before
    // the next begins.
    screen_.finishScriptOutput();
}

// The hooks learn which hub the event came from, and what they say goes
// back there.
void ScriptBridge::callHooks(OpenHub& hub, const HubEvent& event, bool atLogin)
{
    // The destructor clears the mark on every way out, exceptions included; a pointer left behind
    // could send later chat to a hub already closed. It sets null, not the earlier value, so
    // callHooks() must not be nested.
    struct HookHubMark {
        OpenHub*& hookHub;
        ~HookHubMark() { hookHub = nullptr; }
    } mark { hookHub_ = &hub };
    eventHooks_.dispatch(*interpreter_, bot::HookHub { hub.number(), hub.address() }, event, atLogin);
}

// In ticks, timers and web callbacks there is no event's hub, so the current one is taken. That
// may be null, which scriptMaySpeak() answers.
OpenHub* ScriptBridge::speakingHub() { return hookHub_ ? hookHub_ : hubs_.currentOpenHub(); }

// With a callback the fetch runs while the main loop goes on, and the
// callback gets the body and the status (or "" and why) from the loop.
void ScriptBridge::nativeHttpGet(CScriptVar* scope, void* userdata)
{
    const std::string url = scope->getParameter("url")->getString();
    CScriptVar* callback = scope->getParameter("callback");
    if (bot::ScriptRequests::hasCallback(callback, "httpGet")) {
        static_cast<ScriptBridge*>(userdata)->requests_.start(httpGetUrlRequest(url, consoleUrlRules), callback,
            "httpGet");
        return;
    }
    // Without a callback the fetch is done in place, and the script and the main loop wait until
    // it ends.
    scope->getReturnVar()->setString(httpGetUrl(url, consoleUrlRules));
}

void ScriptBridge::nativeSayConsole(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    // Often text fetched with httpGet, so as hostile as a hub's.
    const std::string shown = visibleText(scope->getParameter("text")->getString());
    // The text is an argument, not the format, so a percent sign in it prints as it stands.
    bridge->screen_.print("%s %s\n", timeStamp().c_str(), shown.c_str());
}

// Chat from a script goes only to a hub that has let us in; otherwise one
// line says why, and the function gives 0 so that the script can tell.
bool ScriptBridge::scriptMaySpeak(OpenHub* hub, const char* what)
{
    // Null is tested first, and connection() is used only once the hub is known to be connected.
    if (!hub || !hub->isConnected()) {
        screen_.print("%s Error sending %s message: Hub not connected.\n", timeStamp().c_str(), what);
        return false;
    }
    if (!hub->connection()->isLoggedIn()) {
        screen_.print("%s Error sending %s message: Not logged in to %s yet.\n", timeStamp().c_str(), what,
            hub->address().c_str());
        return false;
    }
    return true;
}

// True means that the text was handed to the connection, not that the hub passed it on.
bool ScriptBridge::sayPublicOn(OpenHub* hub, const std::string& text)
{
    if (!scriptMaySpeak(hub, "public"))
        return false;
    hub->connection()->say(text);
    return true;
}

bool ScriptBridge::sayPrivateOn(OpenHub* hub, const std::string& nick, const std::string& text)
{
    if (!scriptMaySpeak(hub, "private"))
        return false;
    hub->connection()->sendPrivate(nick, text);
    return true;
}

void ScriptBridge::nativeSayPublic(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    // The hub is chosen at the moment of the call: in a hook for hub 2's event the text goes to
    // hub 2, even while the console shows hub 1.
    const bool sent = bridge->sayPublicOn(bridge->speakingHub(), scope->getParameter("text")->getString());
    scope->getReturnVar()->setInt(sent ? 1 : 0);
}

void ScriptBridge::nativeSayPrivate(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    const bool sent = bridge->sayPrivateOn(bridge->speakingHub(), scope->getParameter("user")->getString(),
        scope->getParameter("text")->getString());
    scope->getReturnVar()->setInt(sent ? 1 : 0);
}

namespace {

// A hub as a script names it: its number, or its address (its short name
// too) as a string.
std::string hubNamed(CScriptVar* hub)
{
    // Both forms end as text for findHub(), so 2 and "2" name the same hub.
    return hub->isInt() ? std::to_string(hub->getInt()) : hub->getString();
}

} // namespace

void ScriptBridge::nativeSayPublicTo(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    // A null from findHub() needs no check here: scriptMaySpeak() prints the error line and the
    // script gets 0. The hub whose event is running plays no part.
    const bool sent = bridge->sayPublicOn(
        bridge->hubs_.findHub(hubNamed(scope->getParameter("hub"))), scope->getParameter("text")->getString());
    scope->getReturnVar()->setInt(sent ? 1 : 0);
}

void ScriptBridge::nativeSayPrivateTo(CScriptVar* scope, void* userdata)
{
    ScriptBridge* bridge = static_cast<ScriptBridge*>(userdata);
    const bool sent = bridge->sayPrivateOn(bridge->hubs_.findHub(hubNamed(scope->getParameter("hub"))),
        scope->getParameter("user")->getString(), scope->getParameter("text")->getString());
    scope->getReturnVar()->setInt(sent ? 1 : 0);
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
        // The index is the place in the list, not the hub's number: hubs 1 and 3 become elements 0
        // and 1. With no hub open the script gets an empty array.
        list->setElement(index++, entry);
    }
    scope->setReturnValue(list);
}
