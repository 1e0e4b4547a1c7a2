#include "client/ClientApp.h"

#include "bot/HookLoop.h"
#include "client/InitFile.h"
#include "client/TimeStamp.h"
#include "hub/HubConnection.h"
#include "platform/Clock.h"
#include "hub/HubConnectAttempt.h"
#include "platform/Wait.h"
#include "velt/VeltScript.h"

#include <cstdlib>

namespace {
const char* const Banner = "Velt 1.0.0, a scriptable console chat client for Direct Connect hubs";
} // namespace

ClientApp::ClientApp(const CommandLine& commandLine)
    : commandLine(commandLine), reconnector([] { return platform::tickCount(); }), mentionAlert(!commandLine.noBell)
{
    screen.reset(new ConsoleScreen);
    screen->setAttributes(terminalAttributesAllowed(std::getenv("NO_COLOR"), std::getenv("TERM")));
    setMode(ModeCommand);
    screen->print("%s\n\n", Banner);
    screen->print("%s Loaded.\n", timeStamp().c_str());
    setupScript();
    startFromCommandLine();
}

void ClientApp::startFromCommandLine()
{
    if (!commandLine.noInit)
        loadInitFile();
    for (const std::string& script : commandLine.scripts)
        loadScriptFile(script);
    if (!commandLine.hasHub)
        return;
    hubAddress = commandLine.hub;
    if (!commandLine.hasNick) {
        setMode(ModeNick);
        return;
    }
    ownNick = commandLine.nick;
    startConnecting();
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
    // Nothing is sent to the hub: destroying the client just closes the link.
    interpreter.reset();
    screen.reset();
    hub.reset();
    connecting.reset();
}

void ClientApp::run()
{
    while (!quitRequested)
        runOneIteration();
}

void ClientApp::runOneIteration()
{
    finishConnecting();
    pollHub();
    noticeConnectionEnd();
    // Piped lines wait for a connect to end, as they would behind one that
    // blocks, so that what they print comes in the same order.
    if (connectHoldsInput()) {
        waitForWork();
        return;
    }
    handleKeyboard();
    reconnectIfDue();
    runTickIfDue();
    waitForWork();
}

bool ClientApp::connectHoldsInput() const { return connecting && !screen->terminal().inputIsTerminal(); }

void ClientApp::runTickIfDue()
{
    // The schedule starts at 0, so the first tick runs in the first iteration.
    if (!ticks.isDue(platform::tickCount()))
        return;
    runHooks(bot::HookLoop(bot::LoopSpelling::Console, "_onTick", {}));
    interpreter->collectCycles();  // an idle bot's cycles go too, not only a busy one's
    ticks.ran(platform::tickCount());
}

void ClientApp::waitForWork()
{
    // The loop still takes one event and one key per pass; it only stops
    // sleeping a fixed millisecond. With work waiting it goes straight on,
    // otherwise it sleeps until a key, hub data or the next tick.
    const bool holdsInput = connectHoldsInput();
    if (quitRequested || (hub && hub->hasQueuedEvents()) || (!holdsInput && screen->terminal().hasBufferedKey()))
        return;
    // A connect that needs no wait for its next step (one that ended at
    // once) is finished by the next pass.
    const int connectDescriptor = connecting ? connecting->descriptor() : -1;
    if (connecting && connectDescriptor < 0)
        return;
    int untilTick = ticks.millisecondsUntilDue(platform::tickCount());
    // Holding the input holds the ticks too: nothing runs while it waits.
    if (holdsInput)
        untilTick = connecting->millisecondsLeft();
    // Waking when the log-in list may be over lets an empty poll end it on
    // time, so that a newcomer right after it is not taken for part of it.
    // Without a hub there is no poll to wait for.
    int untilDecision = hub ? loginList.msUntilDecision(platform::tickCount()) : -1;
    if (untilDecision >= 0 && untilDecision < untilTick)
        untilTick = untilDecision;
    int untilReconnect = reconnector.millisecondsUntilDue();
    if (untilReconnect >= 0 && untilReconnect < untilTick)
        untilTick = untilReconnect;
    int untilConnectEnds = connecting ? connecting->millisecondsLeft() : -1;
    if (untilConnectEnds >= 0 && untilConnectEnds < untilTick)
        untilTick = untilConnectEnds;
    const bool connectWrites = connecting && connecting->waitsForWritable();
    // Text the hub's socket has not taken yet goes on as soon as it can.
    const int hubDescriptor = hub ? hub->descriptor() : -1;
    const int writable = connectWrites ? connectDescriptor : hub && hub->hasUnsent() ? hubDescriptor : -1;
    platform::waitForEither({ holdsInput ? -1 : screen->terminal().inputDescriptor(), hubDescriptor,
                                connectWrites ? -1 : connectDescriptor },
        writable, untilTick);
}

void ClientApp::noticeConnectionEnd()
{
    // Only once everything the connection brought has been shown, so that
    // the wait is announced after the hub's last words and the
    // "Disconnected" line.
    if (!reconnector.isWatching() || !hub || hub->isConnected() || hub->hasQueuedEvents())
        return;
    // Sent elsewhere, or our password refused: trying again on our own
    // would only repeat that.
    if (hub->wasRedirected() || hub->passwordRefused()) {
        reconnector.stop();
        return;
    }
    int seconds = reconnector.connectionEnded();
    screen->print("%s * Reconnecting to %s in %d s.\n", timeStamp().c_str(), hubAddress.c_str(), seconds);
}

void ClientApp::reconnectIfDue()
{
    // The same address and nick: both change only through connect, which
    // stops the reconnecting. The mode stays, so a half-typed line is kept.
    if (!reconnector.takeDue())
        return;
    hub.reset();
    screen->print("%s Connecting...\n", timeStamp().c_str());
    connectToHub();
}
