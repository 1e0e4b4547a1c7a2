// Private messages from the keyboard: the chat-mode commands, the private
// conversation mode and msg. NMDC hubs do not echo a private message, so the
// line shown here (and logged) is the user's only record of it.

#include "client/ClientApp.h"

#include "client/ChatLine.h"
#include "client/TimeStamp.h"
#include "hub/HubClient.h"

void ClientApp::handleSayLine(const std::string& line)
{
    const ChatLine chat = parseChatLine(line);
    switch (chat.kind) {
    case ChatLineKind::Public:
        // A hub whose link is down drops the line, as it always did.
        if (!currentHub()->isConnected() || hubIsLoggedIn())
            currentHub()->say(line);
        break;
    case ChatLineKind::Private:
        sendPrivateLine(chat.nick, chat.text);
        break;
    case ChatLineKind::PrivateUsage:
        showStatus("* Usage: /msg NICK TEXT");
        break;
    case ChatLineKind::Reply:
        if (conversation().replyTarget().empty())
            showStatus("* Nobody has sent you a private message here to reply to.");
        else
            sendPrivateLine(conversation().replyTarget(), chat.text);
        break;
    case ChatLineKind::ReplyUsage:
        showStatus("* Usage: /r TEXT");
        break;
    case ChatLineKind::SwitchHub:
        switchHub(chat.text, std::string());
        break;
    case ChatLineKind::SwitchHubUsage:
        showStatus("* Usage: /hub N");
        break;
    }
}

void ClientApp::handlePrivateLine(const std::string& line)
{
    const ChatLine chat = parseChatLine(line);
    if (line.empty())
        setMode(ModeCommand);
    else if (chat.kind == ChatLineKind::SwitchHub)
        switchHub(chat.text, std::string());
    else
        sendPrivateLine(conversation().peer(), line);
}

// msg NICK [TEXT], and the nick typed at msg's prompt: with text, that is
// sent; without, the conversation mode opens.
void ClientApp::messageUser(const std::string& nick, const std::string& text)
{
    if (!hubIsConnected()) {
        screen->print("%s Not connected!\n", timeStamp().c_str());
        return;
    }
    if (!hubIsLoggedIn())
        return;
    if (!text.empty()) {
        sendPrivateLine(nick, text);
        return;
    }
    if (!hubHasUser(nick)) {
        showStatus("* No user " + nick + " on this hub.");
        return;
    }
    conversation().open(nick);
    setMode(ModePrivate);
}

void ClientApp::sendPrivateLine(const std::string& nick, const std::string& text)
{
    if (!hubIsConnected()) {
        screen->print("%s Not connected!\n", timeStamp().c_str());
        return;
    }
    if (!hubIsLoggedIn())
        return;
    // Nothing goes out for a nick the hub does not know: it would be lost,
    // or reach whoever takes that nick next.
    if (!hubHasUser(nick)) {
        showStatus("* No user " + nick + " on this hub.");
        return;
    }
    currentHub()->sendPrivate(nick, text);
    showHubLine(*current, "[" + current->nick() + " -> " + nick + "] " + text, LineLook::Normal);
}

bool ClientApp::hubHasUser(const std::string& nick)
{
    HubUser record;
    return hubIsConnected() && currentHub()->findUser(nick, record);
}

// A line of the client's own about the hub: shown, not logged.
void ClientApp::showStatus(const std::string& text) { screen->printLine(timeStamp(), text, LineLook::Status); }
