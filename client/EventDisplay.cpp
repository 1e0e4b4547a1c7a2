// Shows what the hub connection reports, one event per main-loop pass.

#include "client/ClientApp.h"

#include "client/TimeStamp.h"
#include "hub/HubClient.h"

void ClientApp::pollHub()
{
    if (!hub)
        return;
    HubEvent event = hub->nextEvent();
    const std::string stamp = timeStamp();
    switch (event.kind) {
    case HubEventKind::Public:
        screen->print("%s <%s> %s\n", stamp.c_str(), event.source.c_str(), event.text.c_str());
        callPublicHooks(event.source, event.text);
        break;
    case HubEventKind::Private:
        // Named with the nick last entered, whatever the message was addressed to.
        screen->print("%s [%s -> %s] %s\n", stamp.c_str(), event.source.c_str(), ownNick.c_str(),
            event.text.c_str());
        callPrivateHooks(event.source, event.text);
        break;
    case HubEventKind::Status:
        screen->print("%s * %s\n", stamp.c_str(), event.text.c_str());
        break;
    case HubEventKind::Join:
        screen->print("%s * Joins: %s\n", stamp.c_str(), event.source.c_str());
        break;
    case HubEventKind::Quit:
        screen->print("%s * Parts: %s\n", stamp.c_str(), event.source.c_str());
        break;
    case HubEventKind::PasswordRequest:
        screen->print("%s * The username \"%s\" is passworded.\n", stamp.c_str(), ownNick.c_str());
        // Reconnecting, the password the user gave this hub goes again,
        // without a prompt that would take over the input line.
        if (reconnector.hasPassword()) {
            hub->sendPassword(reconnector.password());
            screen->print("%s Sent password.\n", stamp.c_str());
            break;
        }
        // What was typed so far stays and becomes the password, shown masked.
        setMode(ModePassword);
        break;
    case HubEventKind::Disconnected:
        screen->print("%s * Disconnected from server.\n", stamp.c_str());
        hub->close();
        break;
    default:
        break;
    }
}
