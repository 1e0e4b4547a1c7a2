// The hubs the user saved: read at start, those marked so opened at once,
// and what a saved hub brings to the hub connect opens by its name.

#include "client/ClientApp.h"

#include "client/TimeStamp.h"
#include "common/VisibleText.h"
#include "hub/HubConnection.h"

#include <algorithm>

void ClientApp::readSavedHubs()
{
    std::vector<std::string> warnings;
    savedHubs = SavedHubs::read(SavedHubs::defaultPath(), warnings);
    // A wrong line is quoted as it stands: its control bytes are not the terminal's.
    for (const std::string& warning : warnings)
        showStatus("* " + visibleText(warning));
}

// Each as connect NAME would, but for those the command line names too:
// they are opened in its turn.
void ClientApp::openSavedHubsAtStart()
{
    for (const SavedHub& saved : savedHubs.hubs()) {
        const bool named = std::any_of(commandLineHubs.begin(), commandLineHubs.end(),
            [&](const CommandLineHub& hub) { return hub.address == saved.name; });
        if (!saved.autoconnect || named)
            continue;
        chooseHub(saved.name);
        ownNick = saved.nick;
        current = nullptr;
        startConnecting(encodingFor(std::string()));
    }
}

const SavedHub* ClientApp::chooseHub(const std::string& word)
{
    savedChoice = savedHubs.find(word);
    hubAddress = savedChoice ? savedChoice->address : word;
    return savedChoice;
}

// An -e written for the hub, then the saved hub's own, then the one for
// every hub.
std::string ClientApp::encodingFor(const std::string& given) const
{
    if (!given.empty())
        return given;
    if (savedChoice && !savedChoice->encoding.empty())
        return savedChoice->encoding;
    return commandLine.encoding;
}

void ClientApp::applySavedHub(OpenHub& hub)
{
    // Its tag, unless another open hub goes by that name already.
    const bool taken = std::any_of(hubs.begin(), hubs.end(), [&](const std::unique_ptr<OpenHub>& open) {
        return open->tag() == savedChoice->name && open->number() != hub.number();
    });
    if (!taken)
        hub.setName(savedChoice->name);
    hub.setSavedPassword(savedChoice->password);
}

bool ClientApp::sendKnownPassword(OpenHub& hub)
{
    // Reconnecting, the password the user gave this hub goes again,
    // without a prompt that would take over the input line.
    const std::string& password = !hub.savedPassword().empty() ? hub.savedPassword() : hub.reconnector().password();
    if (hub.savedPassword().empty() && !hub.reconnector().hasPassword())
        return false;
    hub.connection()->sendPassword(password);
    screen->print("%s Sent password.\n", timeStamp().c_str());
    return true;
}
