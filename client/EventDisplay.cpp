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

void ClientApp::pollClosingHubs()
{
    for (size_t i = 0; i < closingHubs.size();) {
        OpenHub& hub = *closingHubs[i];
        const HubEventKind shown = pollHub(hub);
        const bool drained = !hub.connection()
            || (shown == HubEventKind::None && !hub.connection()->hasQueuedEvents());
        if (shown == HubEventKind::Disconnected || drained)
            closingHubs.erase(closingHubs.begin() + static_cast<long>(i));
        else
            i++;
    }
}

HubEventKind ClientApp::pollHub(OpenHub& hub)
{
    HubConnection* connection = hub.connection();
    if (!connection)
        return HubEventKind::None;
    HubEvent event = connection->nextEvent();
    const bool atLogin = hub.loginList().observe(event, platform::tickCount());
    const std::string& ownNick = hub.nick();
    switch (event.kind) {
    case HubEventKind::Public: {
        // The user's own lines come back from the hub: they never alert.
        const bool mention = event.source != ownNick && mentionsNick(event.text, ownNick);
        showHubLine(hub, "<" + event.source + "> " + event.text, mention ? LineLook::Mention : LineLook::Normal);
        if (mention)
            alertMention();
        scripts->callHooks(hub, event, atLogin);
        break;
    }
    case HubEventKind::Private:
        hub.conversation().noteReceived(event.source);
        // Named with the nick last entered, whatever the message was addressed to.
        showHubLine(hub, "[" + event.source + " -> " + ownNick + "] " + event.text, LineLook::Mention);
        if (event.source != ownNick)
            alertMention();
        scripts->callHooks(hub, event, atLogin);
        break;
    case HubEventKind::Status:
        showHubLine(hub, "* " + event.text);
        break;
    case HubEventKind::Join:
        showHubLine(hub, "* Joins: " + event.source);
        scripts->callHooks(hub, event, atLogin);
        break;
    case HubEventKind::Quit:
        showHubLine(hub, "* Parts: " + event.source);
        scripts->callHooks(hub, event, atLogin);
        break;
    case HubEventKind::PasswordRequest:
        showHubLine(hub, "* The username \"" + ownNick + "\" is passworded.");
        if (sendKnownPassword(hub))
            break;
        // What was typed so far stays and becomes the password, shown masked.
        passwordHub = hub.number();
        setMode(ModePassword);
        break;
    case HubEventKind::Disconnected:
        showHubLine(hub, "* Disconnected from server.");
        connection->close();
        break;
    default:
        break;
    }
    return event.kind;
}

void ClientApp::showHubLine(OpenHub& hub, const std::string& line)
{
    showHubLine(hub, line, line.compare(0, 2, "* ") == 0 ? LineLook::Status : LineLook::Normal);
}

void ClientApp::showHubLine(OpenHub& hub, const std::string& line, LineLook look)
{
    const std::string shown = cutShownLine(visibleText(line), ShownLineLimit);
    // Into the log first: a client killed right after showing a line has
    // logged it. The log is the hub's own, so it needs no tag.
    if (hub.chatLog().isOpen() && !hub.chatLog().append(dateTimeStamp(), shown))
        reportChatLogFailure(hub);
    screen->printLine(timeStamp(), hubTag(hub) + shown, look);
}

void ClientApp::alertMention()
{
    if (mentionAlert.takeBell(platform::tickCount()))
        screen->ringBell();
}

void ClientApp::openChatLog(OpenHub& hub)
{
    if (commandLine.logDirectory.empty())
        return;
    if (!hub.chatLog().open(commandLine.logDirectory, hub.target().logName))
        reportChatLogFailure(hub);
}

void ClientApp::reportChatLogFailure(OpenHub& hub)
{
    // Once per failure: the log is closed by then, and the client goes on.
    screen->print("%s * Couldn't write the chat log \"%s\": %s.\n", timeStamp().c_str(),
        hub.chatLog().path().c_str(), hub.chatLog().error().c_str());
}
