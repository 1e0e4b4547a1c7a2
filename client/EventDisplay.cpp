// Shows what the hub connection reports, one event per main-loop pass, and
// keeps the chat log of it.

#include "client/ClientApp.h"

#include "client/TimeStamp.h"
#include "common/VisibleText.h"
#include "hub/HubConnection.h"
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
    case HubEventKind::Public: {
        // The user's own lines come back from the hub: they never alert.
        const bool mention = event.source != ownNick && mentionsNick(event.text, ownNick);
        showHubLine("<" + event.source + "> " + event.text, mention ? LineLook::Mention : LineLook::Normal);
        if (mention)
            alertMention();
        callPublicHooks(event.source, event.text);
        break;
    }
    case HubEventKind::Private:
        conversation.noteReceived(event.source);
        // Named with the nick last entered, whatever the message was addressed to.
        showHubLine("[" + event.source + " -> " + ownNick + "] " + event.text, LineLook::Mention);
        if (event.source != ownNick)
            alertMention();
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
    showHubLine(line, line.compare(0, 2, "* ") == 0 ? LineLook::Status : LineLook::Normal);
}

void ClientApp::showHubLine(const std::string& line, LineLook look)
{
    const std::string shown = cutShownLine(visibleText(line), ShownLineLimit);
    // Into the log first: a client killed right after showing a line has
    // logged it.
    if (chatLog.isOpen() && !chatLog.append(dateTimeStamp(), shown))
        reportChatLogFailure();
    screen->printLine(timeStamp(), shown, look);
}

void ClientApp::alertMention()
{
    if (mentionAlert.takeBell(platform::tickCount()))
        screen->ringBell();
}

void ClientApp::openChatLog()
{
    if (commandLine.logDirectory.empty())
        return;
    if (!chatLog.open(commandLine.logDirectory, hubTarget.logName))
        reportChatLogFailure();
}

void ClientApp::reportChatLogFailure()
{
    // Once per failure: the log is closed by then, and the client goes on.
    screen->print("%s * Couldn't write the chat log \"%s\": %s.\n", timeStamp().c_str(), chatLog.path().c_str(),
        chatLog.error().c_str());
}
