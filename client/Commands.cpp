// What Enter does: the input modes, their prompts and the command words.

#include "client/ClientApp.h"

#include "client/ChatLine.h"
#include "common/ScriptFile.h"
#include "client/TextColumns.h"
#include "client/TimeStamp.h"
#include "common/VisibleText.h"
#include "hub/HubDialer.h"
#include "hub/HubConnectAttempt.h"

#include <vector>

namespace {

std::string promptOf(int mode, const std::string& ownNick)
{
    switch (mode) {
    case ModeAddress:
        return "-- Address? ";
    case ModeNick:
        return "-- Nick?    ";
    case ModeSay:
        return ": <" + ownNick + "> ";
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

const char* const UsageText = "%s Usage:\n"
                              " connect      Connect to a new hub\n"
                              " close        Leave the current hub\n"
                              " say          Public chat mode\n"
                              " users        List users\n"
                              " userinfo     Display details about a user\n"
                              " js           Interactive JS mode\n"
                              " loadjs       Load a JS file\n"
                              " resetjs      Reset the JS environment\n"
                              " help         Display this text\n"
                              " quit         Exits Velt\n"
                              " Forms that take their arguments at once:\n"
                              " connect HOST[:PORT] [NICK]   Connect at once; without NICK, ask for it\n"
                              " say TEXT                     Send TEXT as public chat\n"
                              " msg                          Private chat mode; asks for the nick\n"
                              " msg NICK [TEXT]              Private chat mode with NICK, or send it TEXT\n"
                              " userinfo NICK                Display details about NICK\n"
                              " loadjs FILE                  Load the JS file FILE\n"
                              " In say mode, /msg NICK TEXT (or /pm) sends TEXT to NICK privately\n"
                              " and /r TEXT answers the last private message.\n";

std::string noSuffix(const std::string&) { return std::string(); }

} // namespace

void ClientApp::setMode(int m)
{
    mode = m;
    if (m != ModePrivate)
        conversation.close();
    screen->setPrompt(m == ModePrivate ? conversation.prompt(ownNick) : promptOf(m, ownNick));
    screen->setMasked(m == ModePassword);
    screen->setHistory(m == ModePassword ? nullptr : &histories[m]);
    NickCompletion::SuffixRule suffix = m == ModeMsgNick ? noSuffix : chatNickSuffix;
    if (m == ModeSay || m == ModePrivate || m == ModeMsgNick)
        screen->setCompletion(
            [this, suffix](std::string& input) { return nickCompletion.complete(input, hubNicks(), suffix); });
    else
        screen->setCompletion(nullptr);
}

bool ClientApp::hubIsConnected() { return currentHub() && currentHub()->isConnected(); }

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
    if (screen->pollKey())
        enterLine();
    else if (screen->terminal().inputEnded() && !screen->terminal().hasBufferedKey())
        endOfInput();
}

void ClientApp::endOfInput()
{
    // A last line without its line break is still a line.
    if (!screen->input.empty()) {
        enterLine();
        return;
    }
    // As if quit had been typed, now that every line before the end has been
    // carried out: a piped or orphaned client would otherwise poll forever.
    quitRequested = true;
}

void ClientApp::enterLine()
{
    std::string line;
    line.swap(screen->input);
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
        hubAddress = line;
        setMode(ModeNick);
        break;
    case ModeNick:
        ownNick = line;
        startConnecting();
        break;
    case ModeSay:
        if (line.empty())
            setMode(ModeCommand);
        else if (hub)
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
    case ModePassword:
        setMode(ModeCommand);
        if (hubIsConnected()) {
            hub->sendPassword(line);
            if (reconnector.isWatching())
                reconnector.rememberPassword(line);
            screen->print("%s Sent password.\n", stamp.c_str());
        } else {
            screen->print("%s Not connected!\n", stamp.c_str());
        }
        break;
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
            runScript(line);
        break;
    case ModeLoadJs:
        setMode(ModeCommand);
        if (!line.empty())
            loadScriptFile(line);
        break;
    }
}

void ClientApp::startConnecting()
{
    // An address that names no hub is said so at once, and nothing is tried.
    std::string problem;
    if (!parseHubAddress(hubAddress, hubTarget, problem)) {
        reconnector.stop();
        abandonConnecting();
        hub.reset();
        screen->print("%s * %s\n", timeStamp().c_str(), problem.c_str());
        setMode(ModeCommand);
        return;
    }
    if (commandLine.reconnect)
        reconnector.watch();
    hub.reset();
    conversation.forgetHub();
    screen->print("%s Connecting...\n", timeStamp().c_str());
    setMode(ModeCommand);
    connectToHub();
}

void ClientApp::connectToHub()
{
    // The look-up and the connect go on while the main loop reads keys;
    // its passes finish them, within the link's time limit.
    abandonConnecting();
    connecting = startHubConnect(hubTarget);
    finishConnecting();
}

void ClientApp::finishConnecting()
{
    if (!connecting || !connecting->advance())
        return;
    hub = openHubConnection(*connecting, ownNick, 0);
    connecting.reset();
    // Before the first poll, so that the nick goes out in the hub's encoding.
    if (!commandLine.encoding.empty())
        hub->setEncoding(commandLine.encoding);
    openChatLog();
    // The client stays, not connected, as after a lost connection.
    if (!hub->connectFailure().empty())
        showHubLine("* Could not connect to " + hubAddress + ": " + hub->connectFailure() + ".");
}

// Nothing of the attempt is heard of again: no socket, look-up or line
// stays behind.
void ClientApp::abandonConnecting() { connecting.reset(); }

void ClientApp::handleCommand(const std::string& line)
{
    const std::string stamp = timeStamp();
    const CommandArguments command = splitCommandArguments(line);
    if (command.hasArguments() && runWithArguments(command))
        return;
    if (line == "connect") {
        if (hubIsConnected())
            screen->print("%s Already connected!\n", stamp.c_str());
        else
            setMode(ModeAddress);
        // Whatever is typed next, the old hub is not tried again.
        if (mode == ModeAddress) {
            reconnector.stop();
            abandonConnecting();
        }
    } else if (line == "quit") {
        reconnector.stop();
        abandonConnecting();
        quitRequested = true;
    } else if (line == "say") {
        if (hubIsConnected())
            setMode(ModeSay);
        else
            screen->print("%s Not connected!\n", stamp.c_str());
    } else if (line == "close") {
        reconnector.stop();
        abandonConnecting();
        if (hub)
            hub->close();
        screen->print("%s Closed the hub.\n", stamp.c_str());
        setMode(ModeCommand);
    } else if (line == "users") {
        if (hubIsConnected())
            printUsers();
        else
            screen->print("%s Not connected!\n", stamp.c_str());
    } else if (line == "userinfo") {
        setMode(ModeUserInfo);
    } else if (line == "js") {
        setMode(ModeJs);
    } else if (line == "loadjs") {
        setMode(ModeLoadJs);
    } else if (line == "resetjs") {
        setupScript();
        screen->print("%s Reset the JS environment.\n", stamp.c_str());
    } else if (line == "msg") {
        setMode(ModeMsgNick);
    } else if (line == "help") {
        screen->print(UsageText, stamp.c_str());
    } else {
        screen->print("%s Unknown command \"%s\"\n", stamp.c_str(), line.c_str());
    }
}

// A command word with arguments it takes; false for any other, which the
// bare words then call unknown.
bool ClientApp::runWithArguments(const CommandArguments& command)
{
    const size_t words = command.wordCount();
    if (command.word == "connect" && words <= 2) {
        connectWithArguments(command.rest);
    } else if (command.word == "userinfo" && words == 1) {
        if (hubIsConnected())
            printUserDetails(command.rest);
        else
            screen->print("%s Not connected!\n", timeStamp().c_str());
    } else if (command.word == "loadjs") {
        loadScriptFile(command.rest);
    } else if (command.word == "say") {
        if (hubIsConnected())
            handleSayLine(command.rest);
        else
            screen->print("%s Not connected!\n", timeStamp().c_str());
    } else if (command.word == "msg") {
        std::string nick;
        std::string text;
        splitFirstWord(command.rest, nick, text);
        messageUser(nick, text);
    } else {
        return false;
    }
    return true;
}

// As connect and then the address (and the nick) at their prompts.
void ClientApp::connectWithArguments(const std::string& arguments)
{
    if (hubIsConnected()) {
        screen->print("%s Already connected!\n", timeStamp().c_str());
        return;
    }
    reconnector.stop();
    abandonConnecting();
    std::string nick;
    splitFirstWord(arguments, hubAddress, nick);
    if (nick.empty()) {
        setMode(ModeNick);
        return;
    }
    ownNick = nick;
    startConnecting();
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
    screen->print("%s\n", visibleText(joined).c_str());
}

void ClientApp::printUserDetails(const std::string& nick)
{
    HubUser details;
    details.share = 0;
    hub->findUser(nick, details);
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
    runScript(text);
}
