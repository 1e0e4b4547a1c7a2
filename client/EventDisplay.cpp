// Shows what the hub connection reports, one event per main-loop pass, and
// keeps the chat log of it.

#include "client/ClientApp.h"

#include "client/TimeStamp.h"
#include "common/VisibleText.h"
#include "hub/HubClient.h"
#include "platform/Clock.h"

namespace {
// What is shown (and logged) of one hub line at most: a status line of many
// megabytes would otherwise fill the screen and the log.
constexpr size_t ShownLineLimit = 64 * 1024;
} // namespace

void ClientApp::pollHub()
{
    if (!hub)
        return;
    HubEvent event = hub->nextEvent();
    const bool atLogin = loginList.observe(event, platform::tickCount());
    switch (event.kind) {
    case HubEventKind::Public:
        showHubLine("<" + event.source + "> " + event.text);
        callPublicHooks(event.source, event.text);
        break;
    case HubEventKind::Private:
        // Named with the nick last entered, whatever the message was addressed to.
        showHubLine("[" + event.source + " -> " + ownNick + "] " + event.text);
        callPrivateHooks(event.source, event.text);
        break;
    case HubEventKind::Status:
        showHubLine("* " + event.text);
        break;
    case HubEventKind::Join:
        showHubLine("* Joins: " + event.source);
        callJoinHooks(event.source, atLogin);
        break;
    case HubEventKind::Quit:
        showHubLine("* Parts: " + event.source);
        callQuitHooks(event.source);
        break;
    case HubEventKind::PasswordRequest:
        showHubLine("* The username \"" + ownNick + "\" is passworded.");
        // Reconnecting, the password the user gave this hub goes again,
        // without a prompt that would take over the input line.
        if (reconnector.hasPassword()) {
            hub->sendPassword(reconnector.password());
            screen->print("%s Sent password.\n", timeStamp().c_str());
            break;
        }
        // What was typed so far stays and becomes the password, shown masked.
        setMode(ModePassword);
        break;
    case HubEventKind::Disconnected:
        showHubLine("* Disconnected from server.");
        hub->close();
        break;
    default:
        break;
    }
}

void ClientApp::showHubLine(const std::string& line)
{
    const std::string shown = cutShownLine(visibleText(line), ShownLineLimit);
    // Into the log first: a client killed right after showing a line has
    // logged it.
    if (chatLog.isOpen() && !chatLog.append(dateTimeStamp(), shown))
        reportChatLogFailure();
    screen->print("%s %s\n", timeStamp().c_str(), shown.c_str());
}

void ClientApp::openChatLog()
{
    if (commandLine.logDirectory.empty())
        return;
    if (!chatLog.open(commandLine.logDirectory, hubAddress))
        reportChatLogFailure();
}

void ClientApp::reportChatLogFailure()
{
    // Once per failure: the log is closed by then, and the client goes on.
    screen->print("%s * Couldn't write the chat log \"%s\": %s.\n", timeStamp().c_str(), chatLog.path().c_str(),
        chatLog.error().c_str());
}
