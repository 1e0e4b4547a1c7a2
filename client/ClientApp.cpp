#include "client/ClientApp.h"

#include "client/TimeStamp.h"
#include "platform/Clock.h"

namespace {
constexpr uint32_t TickIntervalMs = 1000;
const char* const Banner = "Velt 1.0.0, a scriptable console chat client for NMDC hubs";
} // namespace

ClientApp::ClientApp() { startUp(); }

ClientApp::~ClientApp()
{
    // Teardown order: the interpreter, the screen, then the hub connection.
    screen.reset();
}

void ClientApp::startUp()
{
    screen.reset(new ConsoleScreen);
    setMode(ModeCommand);
    screen->print("%s\n\n", Banner);
    screen->print("%s Loaded.\n", timeStamp().c_str());
}

void ClientApp::run()
{
    while (!quitRequested)
        runOneIteration();
}

void ClientApp::runOneIteration()
{
    handleKeyboard();
    runTickIfDue();
    platform::sleepMilliseconds(1);
}

void ClientApp::runTickIfDue()
{
    // lastTick starts at 0, so the first tick runs in the first iteration;
    // the next is due a second after this one's hooks finish (ticks drift).
    if (static_cast<uint32_t>(platform::tickCount() - lastTick) < TickIntervalMs)
        return;
    lastTick = platform::tickCount();
}

void ClientApp::setMode(int m)
{
    mode = m;
    screen->setPrompt(":");
    screen->setMasked(false);
}

void ClientApp::handleKeyboard()
{
    if (!screen->pollKey())
        return;
    std::string line;
    line.swap(screen->input);
    const std::string prompt = screen->prompt;
    screen->clearLine();
    screen->redraw();
    screen->print("%s%s\n", prompt.c_str(), line.c_str());
    handleLine(line);
}

void ClientApp::handleLine(const std::string& line)
{
    handleCommand(line);
}

void ClientApp::handleCommand(const std::string& line)
{
    if (line == "quit")
        quitRequested = true;
}
