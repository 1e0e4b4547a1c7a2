#include "client/ClientApp.h"

#include "client/InitFile.h"
#include "client/TimeStamp.h"
#include "common/DataFolder.h"
#include "hub/HubConnection.h"
#include "platform/Clock.h"
#include "hub/HubConnectAttempt.h"
#include "platform/Wait.h"

#include <cstdlib>

namespace {

const char* const Banner = "Velt 1.0.0, a scriptable console chat client for Direct Connect hubs";

std::string filesFolder()
{
    const std::string folder = dataFolderPath();
    return folder.empty() ? folder : folder + "/files";
}

FileStoreLimits fileLimits(const CommandLine& commandLine)
{
    FileStoreLimits limits;
    limits.fileBytes = commandLine.fileLimitMB << 20;
    limits.folderBytes = commandLine.folderLimitMB << 20;
    return limits;
}

} // namespace

ClientApp::ClientApp(const CommandLine& commandLine)
    : commandLine(commandLine), files(filesFolder(), fileLimits(commandLine)), mentionAlert(!commandLine.noBell)
{
    files.removeStaleTemporaries();
    buildCommands();
    screen.reset(new ConsoleScreen);
    screen->setAttributes(terminalAttributesAllowed(std::getenv("NO_COLOR"), std::getenv("TERM")));
    setMode(ModeCommand);
    screen->print("%s\n\n", Banner);
    screen->print("%s Loaded.\n", timeStamp().c_str());
    scripts.reset(new ScriptBridge(*screen, *this, commandLine.scriptMemoryMB, files));
    startFromCommandLine();
}

void ClientApp::startFromCommandLine()
{
    readSavedHubs();
    commandLineHubs = commandLine.hubs;
    separateSavedHubs(commandLineHubs, savedHubs);
    // Open before the scripts run, so that the bots find them.
    openSavedHubsAtStart();
    if (!commandLine.noInit)
        loadInitFile();
    for (const std::string& script : commandLine.scripts)
        loadScriptFile(script);
    if (commandLineHubs.empty())
        return;
    const SavedHub* saved = savedHubs.find(commandLineHubs[0].address);
    if (!commandLineHubs[0].hasNick && !(saved && !saved->nick.empty())) {
        hubAddress = commandLineHubs[0].address;
        setMode(ModeNick);
        return;
    }
    ownNick = commandLineHubs[0].nick;
    openNextCommandLineHub();
}

// Each in turn, as connect would; a hub named without a nick takes the one
// before it, which the first has or was asked for.
void ClientApp::openNextCommandLineHub()
{
    while (!commandLineHubs.empty()) {
        const CommandLineHub next = commandLineHubs.front();
        commandLineHubs.erase(commandLineHubs.begin());
        const SavedHub* saved = chooseHub(next.address);
        if (next.hasNick)
            ownNick = next.nick;
        else if (saved && !saved->nick.empty())
            ownNick = saved->nick;
        // Every one is a hub of its own, even after one that failed.
        current = nullptr;
        startConnecting(encodingFor(next.encoding));
    }
}

void ClientApp::loadInitFile()
{
    // Run as loadjs runs a file; when there is none, nothing is said.
    std::string path = initFilePath();
    if (initFileExists(path))
        loadScriptFile(path);
}

ClientApp::~ClientApp()
{
    // Nothing is sent to the hubs: destroying the client just closes the links.
    scripts.reset();
    screen.reset();
    current = nullptr;
    hubs.clear();
    closingHubs.clear();
}

void ClientApp::run()
{
    while (!quitRequested)
        runOneIteration();
}

void ClientApp::runOneIteration()
{
    {
        // What the hubs show in one pass is drawn at once.
        ConsoleScreen::Batch batch(*screen);
        // Each hub gets one step and one event per pass, so that a busy hub
        // does not hold the others up.
        for (size_t i = 0; i < hubs.size(); i++)
            finishConnecting(*hubs[i]);
        for (size_t i = 0; i < hubs.size(); i++)
            pollHub(*hubs[i]);
        pollClosingHubs();
        for (size_t i = 0; i < hubs.size(); i++)
            noticeConnectionEnd(*hubs[i]);
    }
    // Piped lines wait for a connect to end, as they would behind one that
    // blocks, so that what they print comes in the same order.
    if (connectHoldsInput()) {
        waitForWork();
        return;
    }
    handleKeyboard();
    for (size_t i = 0; i < hubs.size(); i++)
        reconnectIfDue(*hubs[i]);
    runTickIfDue();
    scripts->runDueWork();
    waitForWork();
}

bool ClientApp::connectHoldsInput() const
{
    if (screen->terminal().inputIsTerminal())
        return false;
    for (const auto& hub : hubs)
        if (hub->isConnecting())
            return true;
    return false;
}

void ClientApp::runTickIfDue()
{
    // The schedule starts at 0, so the first tick runs in the first iteration.
    if (!ticks.isDue(platform::tickCount()))
        return;
    scripts->tick();
    ticks.ran(platform::tickCount());
}

void ClientApp::waitForWork()
{
    // The loop still takes one event and one key per pass; it only stops
    // sleeping a fixed millisecond. With work waiting it goes straight on,
    // otherwise it sleeps until a key, hub data or the next tick.
    const bool holdsInput = connectHoldsInput();
    if (quitRequested || (!holdsInput && screen->terminal().hasBufferedKey()))
        return;
    const uint32_t now = platform::tickCount();
    int until = ticks.millisecondsUntilDue(now);
    // Holding the input holds the ticks too: nothing runs while it waits.
    if (holdsInput)
        until = -1;
    std::vector<int> readable { holdsInput ? -1 : screen->terminal().inputDescriptor() };
    std::vector<int> writable;
    for (const auto& hub : hubs) {
        const HubWait wait = hub->wait(now);
        if (wait.busy)
            return;
        readable.push_back(wait.readable);
        writable.push_back(wait.writable);
        if (wait.dueMs >= 0 && (until < 0 || wait.dueMs < until))
            until = wait.dueMs;
    }
    // A closed hub's last lines are taken at once.
    if (!closingHubs.empty())
        return;
    // The scripts' timers and web requests wake the loop as the hubs do.
    if (!holdsInput) {
        const int scriptsDue = scripts->addWaits(readable, writable);
        if (scriptsDue == 0)
            return;
        if (scriptsDue > 0 && (until < 0 || scriptsDue < until))
            until = scriptsDue;
    }
    platform::waitForAny(readable, writable, until);
}

void ClientApp::noticeConnectionEnd(OpenHub& hub)
{
    // Only once everything the connection brought has been shown, so that
    // the wait is announced after the hub's last words and the
    // "Disconnected" line.
    HubConnection* connection = hub.connection();
    if (!hub.reconnector().isWatching() || !connection || connection->isConnected() || connection->hasQueuedEvents())
        return;
    // Sent elsewhere, our password refused, or the hub's certificate: trying
    // again on our own would only repeat that.
    if (connection->wasRedirected() || connection->passwordRefused() || hub.certificateRefused()) {
        hub.reconnector().stop();
        return;
    }
    int seconds = hub.reconnector().connectionEnded();
    screen->print("%s * Reconnecting to %s in %d s.\n", timeStamp().c_str(), hub.address().c_str(), seconds);
}

void ClientApp::reconnectIfDue(OpenHub& hub)
{
    // The same address and nick: both change only through connect, which
    // stops the reconnecting. The mode stays, so a half-typed line is kept.
    if (hub.reconnector().takeDue())
        connectAgain(hub);
}

void ClientApp::connectAgain(OpenHub& hub)
{
    screen->print("%s Connecting...\n", timeStamp().c_str());
    hub.connect();
    finishConnecting(hub);
}
