// What Enter does: the input modes, their prompts and the command words.

#include "client/ClientApp.h"

#include "client/ScriptFile.h"
#include "client/TextColumns.h"
#include "client/TimeStamp.h"
#include "common/VisibleText.h"
#include "hub/HubClient.h"
#include "platform/ConnectAttempt.h"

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
                              " quit         Exits Velt\n";

} // namespace

void ClientApp::setMode(int m)
{
    mode = m;
    screen->setPrompt(promptOf(m, ownNick));
    screen->setMasked(m == ModePassword);
    screen->setHistory(m == ModePassword ? nullptr : &histories[m]);
    if (m == ModeSay)
        screen->setCompletion([this](std::string& input) { return nickCompletion.complete(input, hubNicks()); });
    else
        screen->setCompletion(nullptr);
}

bool ClientApp::hubIsConnected() { return hub && hub->isConnected(); }

std::vector<std::string> ClientApp::hubNicks()
{
    std::vector<std::string> nicks;
    if (!hubIsConnected())
        return nicks;
    std::vector<HubUser> users(hub->userCount());
    if (!users.empty())
        hub->copyUsers(users.data(), users.size());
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
            hub->say(line);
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
    if (commandLine.reconnect)
        reconnector.watch();
    hub.reset();
    screen->print("%s Connecting...\n", timeStamp().c_str());
    setMode(ModeCommand);
    connectToHub();
}

void ClientApp::connectToHub()
{
    // The look-up and the connect go on while the main loop reads keys;
    // its passes finish them, within the link's time limit.
    abandonConnecting();
    connecting = HubClient::startConnecting(hubAddress);
    finishConnecting();
}

void ClientApp::finishConnecting()
{
    if (!connecting || !connecting->advance())
        return;
    hub.reset(new HubClient(*connecting, ownNick, 0));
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
    } else if (line == "help") {
        screen->print(UsageText, stamp.c_str());
    } else {
        screen->print("%s Unknown command \"%s\"\n", stamp.c_str(), line.c_str());
    }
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
