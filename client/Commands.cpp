// What Enter does: the input modes, their prompts and the command words.

#include "client/ClientApp.h"

#include "client/ChatLine.h"
#include "common/ScriptFile.h"
#include "client/TextColumns.h"
#include "client/TimeStamp.h"
#include "common/VisibleText.h"
#include "hub/HubDialer.h"
#include "hub/HubConnectAttempt.h"
#include "hub/HubConnection.h"

#include <vector>

namespace {

// hubTag names the current hub while several are open ("[2] "), else "".
std::string promptOf(int mode, const std::string& ownNick, const std::string& hubTag)
{
    // ModePrivate has no case here because setMode takes that prompt from the conversation; the
    // default is the command prompt.
    switch (mode) {
    case ModeAddress:
        return "-- Address? ";
    case ModeNick:
        return "-- Nick?    ";
    case ModeSay:
        return ": " + hubTag + "<" + ownNick + "> ";
    case ModePassword:
        return "[Password] ";
    case ModeUserInfo:
    case ModeMsgNick:
        return "[Nick] ";
    case ModeJs:
        return "$";
    case ModeLoadJs:
        return "-- File? ";
    default:
        return ":";
    }
}

const char* const SayModeUsage = " In say mode, /msg NICK TEXT (or /pm) sends TEXT to NICK privately\n"
                                 " and /r TEXT answers the last private message; /hub N switches hubs.\n";

// For the prompt where the whole line is taken as a nick: anything added after the completed name
// would become part of it.
std::string noSuffix(const std::string&) { return std::string(); }

} // namespace

// The one place that keeps prompt, masking, history and completion in step with the mode, so a
// mode change has to go through here rather than assign mode. Calling it with the mode already set
// rebuilds the prompt, which also depends on the current hub and nick.
void ClientApp::setMode(int m)
{
    mode = m;
    if (m != ModePrivate)
        conversation().close();
    const std::string tag = current ? hubTag(*current) : std::string();
    screen->setPrompt(m == ModePrivate ? conversation().prompt(currentNick(), tag) : promptOf(m, currentNick(), tag));
    screen->setMasked(m == ModePassword);
    // The screen keeps a pointer into histories. That holds because a std::map does not move its
    // elements when others are added; a vector or an unordered container with inline storage would
    // not do. The null for the password prompt keeps secrets out of Up and Down.
    screen->setHistory(m == ModePassword ? nullptr : &histories[m]);
    NickCompletion::SuffixRule suffix = m == ModeMsgNick ? noSuffix : chatNickSuffix;
    // The nick list is fetched when completion runs, not when the mode is set, so users who joined
    // since are offered. suffix is captured by value because the lambda outlives this call.
    if (m == ModeSay || m == ModePrivate || m == ModeMsgNick)
        screen->setCompletion(
            [this, suffix](std::string& input) { return nickCompletion.complete(input, hubNicks(), suffix); });
    else
        screen->setCompletion(nullptr);
}

bool ClientApp::hubIsConnected() { return currentHub() && currentHub()->isConnected(); }

// Chat and private messages wait until the hub has let us in: one that gets
// them in the middle of its log-in never finishes it. A connected hub that
// has not yet says so in one line.
bool ClientApp::hubIsLoggedIn()
{
    HubConnection* hub = currentHub();
    if (hub && hub->isLoggedIn())
        return true;
    if (hub && hub->isConnected())
        showStatus("* Not logged in to " + current->address() + " yet.");
    return false;
}

// Empty without a connection, so callers need no check of their own. The vector is sized from
// userCount first because copyUsers fills a buffer of the caller's.
std::vector<std::string> ClientApp::hubNicks()
{
    std::vector<std::string> nicks;
    if (!hubIsConnected())
        return nicks;
    std::vector<HubUser> users(currentHub()->userCount());
    if (!users.empty())
        currentHub()->copyUsers(users.data(), users.size());
    for (const HubUser& user : users)
        nicks.push_back(user.nick);
    return nicks;
}

void ClientApp::handleKeyboard()
{
    // The end of input counts only once no key is buffered; otherwise keys read but not yet
    // handled would be lost.
    if (screen->pollKey())
        enterLine();
    else if (screen->terminal().inputEnded() && !screen->terminal().hasBufferedKey())
        endOfInput();
}

void ClientApp::endOfInput()
{
    // A last line without its line break is still a line.
    if (!screen->input().empty()) {
        enterLine();
        return;
    }
    // As if quit had been typed, now that every line before the end has been
    // carried out: a piped or orphaned client would otherwise poll forever.
    quitRequested = true;
}

void ClientApp::enterLine()
{
    std::string line = screen->takeInput();
    screen->clearLine();
    screen->redraw();
    // Shown as the input line showed it: one '*' per character.
    const std::string& shown = mode == ModePassword ? std::string(characterCount(line), '*') : line;
    screen->print("%s%s\n", screen->prompt.c_str(), shown.c_str());
    if (mode != ModePassword)
        histories[mode].add(line);
    handleLine(line);
}

void ClientApp::handleLine(const std::string& line)
{
    const std::string stamp = timeStamp();
    switch (mode) {
    case ModeCommand:
        handleCommand(line);
        break;
    case ModeAddress:
        takeAddress(line);
        break;
    case ModeNick:
        ownNick = line;
        if (!commandLineHubs.empty()) {
            openNextCommandLineHub();
            break;
        }
        startConnecting(encodingFor(std::string()));
        break;
    case ModeSay:
        if (line.empty())
            setMode(ModeCommand);
        else if (current && current->connection())
            handleSayLine(line);
        break;
    case ModePrivate:
        handlePrivateLine(line);
        break;
    case ModeMsgNick:
        setMode(ModeCommand);
        if (!line.empty())
            messageUser(line, std::string());
        break;
    case ModePassword: {
        setMode(ModeCommand);
        // To the hub that asked, whichever is current by now.
        OpenHub* asking = findHubByNumber(passwordHub);
        if (asking && asking->isConnected()) {
            asking->connection()->sendPassword(line);
            if (asking->reconnector().isWatching())
                asking->reconnector().rememberPassword(line);
            screen->print("%s Sent password.\n", stamp.c_str());
        } else {
            screen->print("%s Not connected!\n", stamp.c_str());
        }
        break;
    }
    case ModeUserInfo:
        setMode(ModeCommand);
        if (hubIsConnected())
            printUserDetails(line);
        else
            screen->print("%s Not connected!\n", stamp.c_str());
        break;
    case ModeJs:
        if (line.empty())
            setMode(ModeCommand);
        else
            scripts->run(line);
        break;
    case ModeLoadJs:
        setMode(ModeCommand);
        if (!line.empty())
            loadScriptFile(line);
        break;
    }
}

// The address typed at connect's prompt: the nick is asked for next,
// unless that hub is open and connected already.
void ClientApp::takeAddress(const std::string& address)
{
    const SavedHub* saved = chooseHub(address);
    if (answersAlreadyConnected(hubAddress)) {
        setMode(ModeCommand);
        return;
    }
    if (saved && !saved->nick.empty()) {
        ownNick = saved->nick;
        startConnecting(encodingFor(std::string()));
        return;
    }
    setMode(ModeNick);
}

bool ClientApp::answersAlreadyConnected(const std::string& address)
{
    HubAddress target;
    std::string problem;
    // Compares parsed addresses, not the typed text. The message is printed here, so on true the
    // caller only has to stop. An open hub that has lost its connection gives false, which lets it
    // be connected again.
    OpenHub* open = parseHubAddress(address, target, problem) ? findHub(target) : nullptr;
    if (!open || !open->isConnected())
        return false;
    screen->print("%s Already connected!\n", timeStamp().c_str());
    return true;
}

// Opens hubAddress as ownNick: one more hub, the current one from now. A
// hub of that address that has lost its connection is connected again in
// its place, and so is a current hub that is not connected.
void ClientApp::startConnecting(const std::string& encoding)
{
    // An address that names no hub is said so at once, and nothing is tried.
    HubAddress target;
    std::string problem;
    if (!parseHubAddress(hubAddress, target, problem)) {
        // Even a bad address ends the attempts of an idle current hub, as a good one would.
        dropIdleCurrentHub();
        screen->print("%s * %s\n", timeStamp().c_str(), problem.c_str());
        setMode(ModeCommand);
        return;
    }
    // Asked again although connect has already checked: the main loop goes on while the nick is
    // typed, and the hub may have come back by itself in that time.
    if (answersAlreadyConnected(hubAddress)) {
        setMode(ModeCommand);
        return;
    }
    OpenHub& hub = openHub(hubAddress, target, encoding);
    screen->print("%s Connecting...\n", timeStamp().c_str());
    // Comes after openHub because the prompt is built from the current hub and its tag, which
    // openHub may just have changed.
    setMode(ModeCommand);
    hub.connect();
    // Picks up an attempt that has ended already; for one still under way this does nothing.
    finishConnecting(hub);
}

void ClientApp::finishConnecting(OpenHub& hub)
{
    if (!hub.finishConnecting())
        return;
    openChatLog(hub);
    // The hub stays open, not connected, as after a lost connection.
    const std::string& failure = hub.connection()->connectFailure();
    if (!failure.empty())
        showHubLine(hub, "* Could not connect to " + hub.address() + ": " + failure + ".");
    offerToAccept(hub);
}

// Whatever connect is told next, a current hub that is not connected is
// not tried again: the next hub takes its place.
void ClientApp::dropIdleCurrentHub()
{
    // A connected hub is left alone. Otherwise both ways back are closed: later automatic
    // attempts, and the one under way.
    if (current && !current->isConnected()) {
        current->reconnector().stop();
        current->abandonConnecting();
    }
}

// Every command word in one place, in the order help lists them: the bare
// words first, the forms with arguments after them.
void ClientApp::buildCommands()
{
    using Arguments = const CommandArguments&;
    CommandTable& c = commands;
    c.addBare("connect", [this](Arguments) {
        dropIdleCurrentHub();
        setMode(ModeAddress);
    }, "Connect to a new hub");
    const CommandTable::Handler connectAtOnce = [this](Arguments a) { connectWithArguments(a.rest); };
    c.addWithArguments("connect", 1, 2, connectAtOnce, "connect HOST[:PORT] [NICK]",
        "Connect at once; without NICK, ask for it");
    // The same form again, for help to name the saved hubs; the first runs.
    c.addWithArguments("connect", 1, 2, connectAtOnce, "connect NAME [NICK]", "Open the saved hub NAME");
    c.addBare("close", [this](Arguments) { closeCurrentHub(); }, "Leave the current hub");
    c.addBare("hubs", [this](Arguments) { printHubs(); }, "List the open hubs");
    c.addBare("accept", [this](Arguments) { acceptCertificate(std::string()); },
        "Trust a hub's changed certificate, connect again");
    c.addBare("say", [this](Arguments) {
        if (requireConnected() && hubIsLoggedIn())
            setMode(ModeSay);
    }, "Public chat mode");
    c.addWithArguments("say", 1, 0, [this](Arguments a) {
        if (requireConnected() && hubIsLoggedIn())
            handleSayLine(a.rest);
    }, "say TEXT", "Send TEXT as public chat");
    c.addBareAmongForms("msg", [this](Arguments) { setMode(ModeMsgNick); }, "Private chat mode; asks for the nick");
    c.addWithArguments("msg", 1, 0, [this](Arguments a) {
        std::string nick;
        std::string text;
        splitFirstWord(a.rest, nick, text);
        messageUser(nick, text);
    }, "msg NICK [TEXT]", "Private chat mode with NICK, or send it TEXT");
    c.addBare("users", [this](Arguments) {
        if (requireConnected())
            printUsers();
    }, "List users");
    c.addBare("userinfo", [this](Arguments) { setMode(ModeUserInfo); }, "Display details about a user");
    c.addWithArguments("userinfo", 1, 1, [this](Arguments a) {
        if (requireConnected())
            printUserDetails(a.rest);
    }, "userinfo NICK", "Display details about NICK");
    c.addBare("js", [this](Arguments) { setMode(ModeJs); }, "Interactive JS mode");
    c.addBare("loadjs", [this](Arguments) { setMode(ModeLoadJs); }, "Load a JS file");
    c.addWithArguments("loadjs", 1, 0, [this](Arguments a) { loadScriptFile(a.rest); }, "loadjs FILE",
        "Load the JS file FILE");
    c.addBare("hub", [this](Arguments) { showCurrentHub(); });
    c.addWithArguments("hub", 1, 2, [this](Arguments a) {
        std::string which;
        std::string name;
        splitFirstWord(a.rest, which, name);
        switchHub(which, name);
    }, "hub N [NAME]", "Make hub N the current one; NAME tags it");
    c.addWithArguments("accept", 1, 1, [this](Arguments a) { acceptCertificate(a.rest); }, "accept N",
        "Trust the changed certificate of hub N");
    c.addBare("resetjs", [this](Arguments) {
        scripts->reset();
        screen->print("%s Reset the JS environment.\n", timeStamp().c_str());
    }, "Reset the JS environment");
    c.addBare("help", [this](Arguments) { printHelp(); }, "Display this text");
    c.addBare("quit", [this](Arguments) {
        closeAllHubs();
        quitRequested = true;
    }, "Exits Velt");
}

void ClientApp::handleCommand(const std::string& line)
{
    if (!commands.dispatch(line))
        screen->print("%s Unknown command \"%s\"\n", timeStamp().c_str(), line.c_str());
}

void ClientApp::printHelp()
{
    screen->print("%s Usage:\n%s Forms that take their arguments at once:\n%s%s", timeStamp().c_str(),
        commands.bareUsage().c_str(), commands.formUsage().c_str(), SayModeUsage);
}

// Commands that need the current hub connected say so otherwise.
bool ClientApp::requireConnected()
{
    if (hubIsConnected())
        return true;
    screen->print("%s Not connected!\n", timeStamp().c_str());
    return false;
}

// As connect and then the address (and the nick) at their prompts.
void ClientApp::connectWithArguments(const std::string& arguments)
{
    std::string address;
    std::string nick;
    splitFirstWord(arguments, address, nick);
    const SavedHub* saved = chooseHub(address);
    if (answersAlreadyConnected(hubAddress))
        return;
    dropIdleCurrentHub();
    if (nick.empty() && saved)
        nick = saved->nick;
    if (nick.empty()) {
        setMode(ModeNick);
        return;
    }
    ownNick = nick;
    startConnecting(encodingFor(std::string()));
}

void ClientApp::printUsers()
{
    std::vector<std::string> nicks = hubNicks();
    screen->print("%s * %d users online.\n", timeStamp().c_str(), static_cast<int>(nicks.size()));
    std::string joined;
    for (size_t i = 0; i < nicks.size(); ++i) {
        if (i > 0)
            joined += ", ";
        joined += nicks[i];
    }
    // The nicks come from the hub, so they pass through visibleText before they reach the
    // terminal. With no users this prints an empty line.
    screen->print("%s\n", visibleText(joined).c_str());
}

void ClientApp::printUserDetails(const std::string& nick)
{
    HubUser details;
    details.share = 0;
    if (!currentHub()->findUser(nick, details)) {
        showStatus("* No user " + nick + " on this hub.");
        return;
    }
    screen->print("%s User details:\nNick:        %s\nShare:       %llu\nDescription: %s\n", timeStamp().c_str(),
        visibleText(details.nick).c_str(), static_cast<unsigned long long>(details.share),
        visibleText(details.description).c_str());
}

void ClientApp::loadScriptFile(const std::string& name)
{
    std::string text;
    if (!readScriptFile(name, text)) {
        screen->print("%s Couldn't open \"%s\".\n", timeStamp().c_str(), name.c_str());
        return;
    }
    scripts->run(text);
}
