// The hubs the console holds open: which one is current, the commands that
// list, switch and close them, and the tag that tells their lines apart.

#include "client/ClientApp.h"

#include "client/TimeStamp.h"
#include "hub/HubConnection.h"

#include <algorithm>
#include <cctype>

namespace {

// A short name for a hub's tag: no blanks, no control bytes and no digit
// first, so that it is never taken for a number.
bool isHubName(const std::string& name)
{
    if (name.empty() || name.size() > 12 || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// " (CP1251)" for an NMDC hub read in an encoding of its own; ADC is
// always UTF-8, and bytes that pass as they come need no word.
std::string encodingNote(const OpenHub& hub)
{
    if (hub.encoding().empty() || hub.target().protocol != HubProtocol::Nmdc)
        return std::string();
    return " (" + hub.encoding() + ")";
}

bool isNumber(const std::string& text)
{
    return !text.empty() && text.size() <= 6
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

std::vector<OpenHub*> ClientApp::openHubs()
{
    std::vector<OpenHub*> open;
    for (const auto& hub : hubs)
        open.push_back(hub.get());
    return open;
}

OpenHub* ClientApp::findHubByNumber(int number)
{
    for (const auto& hub : hubs)
        if (hub->number() == number)
            return hub.get();
    return nullptr;
}

// By number, short name or address as typed.
OpenHub* ClientApp::findHub(const std::string& which)
{
    if (isNumber(which))
        return findHubByNumber(std::stoi(which));
    for (const auto& hub : hubs)
        if (hub->tag() == which || hub->address() == which)
            return hub.get();
    HubAddress target;
    std::string problem;
    return parseHubAddress(which, target, problem) ? findHub(target) : nullptr;
}

OpenHub* ClientApp::findHub(const HubAddress& address)
{
    for (const auto& hub : hubs)
        if (hub->hasAddress(address))
            return hub.get();
    return nullptr;
}

OpenHub& ClientApp::openHub(const std::string& address, const HubAddress& target, const std::string& encoding)
{
    OpenHub* place = findHub(target);
    if (!place && current && !current->isConnected())
        place = current;
    // The lowest number no open hub has: a hub closed and opened again gets
    // its number back.
    int number = 1;
    while (findHubByNumber(number))
        number++;
    std::string name;
    if (place) {
        number = place->number();
        if (place->hasAddress(target))
            name = place->tag() == std::to_string(number) ? std::string() : place->tag();
    }
    const bool reconnect = commandLine.reconnect || (savedChoice && savedChoice->reconnect);
    std::unique_ptr<OpenHub> hub(new OpenHub(number, address, target, ownNick, encoding, reconnect));
    hub->setName(name);
    if (savedChoice)
        applySavedHub(*hub);
    auto at = std::find_if(hubs.begin(), hubs.end(), [number](const std::unique_ptr<OpenHub>& open) {
        return open->number() >= number;
    });
    if (at != hubs.end() && (*at)->number() == number)
        at->swap(hub);
    else
        at = hubs.insert(at, std::move(hub));
    current = at->get();
    return *current;
}

void ClientApp::closeCurrentHub()
{
    if (current) {
        OpenHub* closing = current;
        closing->reconnector().stop();
        closing->close();
        current = nullptr;
        auto at = std::find_if(
            hubs.begin(), hubs.end(), [closing](const std::unique_ptr<OpenHub>& hub) { return hub.get() == closing; });
        // What it had brought is still shown, up to its last line.
        if (closing->connection())
            closingHubs.push_back(std::move(*at));
        hubs.erase(at);
    }
    screen->print("%s Closed the hub.\n", timeStamp().c_str());
    setMode(ModeCommand);
    // The most recently numbered of the others takes over.
    if (!hubs.empty()) {
        current = hubs.back().get();
        showCurrentHub();
    }
}

void ClientApp::closeAllHubs()
{
    for (const auto& hub : hubs) {
        hub->reconnector().stop();
        hub->abandonConnecting();
    }
}

void ClientApp::printHubs()
{
    const std::string stamp = timeStamp();
    if (hubs.empty()) {
        screen->print("%s * No hub is open.\n", stamp.c_str());
        return;
    }
    screen->print("%s * %d hubs open:\n", stamp.c_str(), static_cast<int>(hubs.size()));
    for (const auto& hub : hubs) {
        std::string state = "not connected";
        if (hub->isConnecting())
            state = "connecting";
        else if (hub->isConnected())
            state = "connected, " + std::to_string(hub->connection()->userCount()) + " users";
        screen->print("%s[%s] %s%s as %s: %s\n", hub.get() == current ? "* " : "  ", hub->tag().c_str(),
            hub->address().c_str(), encodingNote(*hub).c_str(), hub->nick().c_str(), state.c_str());
    }
}

// hub N, hub N NAME and /hub N; which is a number, a name or an address.
void ClientApp::switchHub(const std::string& which, const std::string& name)
{
    OpenHub* chosen = findHub(which);
    if (!chosen) {
        showStatus("* No hub " + which + " is open.");
        return;
    }
    if (!name.empty()) {
        if (!isHubName(name) || (findHub(name) && findHub(name) != chosen)) {
            showStatus("* A hub's name is up to 12 letters, digits, '-', '_' or '.', not a digit first, and its own.");
            return;
        }
        chosen->setName(name);
    }
    current = chosen;
    // Chat and private modes go on with the new hub's chat.
    if (mode == ModeSay || mode == ModePrivate)
        setMode(current->connection() && current->connection()->isLoggedIn() ? ModeSay : ModeCommand);
    else
        setMode(mode);
    showCurrentHub();
}

void ClientApp::showCurrentHub()
{
    if (!current) {
        screen->print("%s * No hub is open.\n", timeStamp().c_str());
        return;
    }
    screen->print("%s Current hub: [%s] %s.\n", timeStamp().c_str(), current->tag().c_str(),
        current->address().c_str());
}

std::string ClientApp::hubTag(const OpenHub& hub) const
{
    return hubs.size() + closingHubs.size() > 1 ? "[" + hub.tag() + "] " : std::string();
}

const std::string& ClientApp::currentNick() const { return current ? current->nick() : ownNick; }

PrivateConversation& ClientApp::conversation() { return current ? current->conversation() : noHubConversation; }
