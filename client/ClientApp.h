#pragma once
// The console program's application object: owns the screen, the hub
// connection and the script environment for the whole run, and drives the
// single-threaded main loop.

#include "client/ClientMode.h"
#include "client/ConsoleScreen.h"

#include <cstdint>
#include <memory>
#include <string>

class ClientApp {
public:
    ClientApp();
    ~ClientApp();
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    // Runs the main loop until quit.
    void run();

    void setMode(int m);

private:
    void startUp();
    void runOneIteration();
    void runTickIfDue();
    void handleKeyboard();
    void handleLine(const std::string& line);
    void handleCommand(const std::string& line);

    std::unique_ptr<ConsoleScreen> screen;
    int mode = ModeCommand;
    bool quitRequested = false;
    std::string hubAddress;
    std::string ownNick;
    uint32_t lastTick = 0;
};
