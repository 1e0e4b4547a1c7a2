#pragma once
// The console program's application object: owns the open hubs, the
// screen and the script environment for the whole run, and drives the
// single-threaded main loop.

#include "bot/TickSchedule.h"
#include "client/ChatLog.h"
#include "client/ClientMode.h"
#include "client/CommandArguments.h"
#include "client/CommandLine.h"
#include "client/CommandTable.h"
#include "client/ConsoleScreen.h"
#include "client/Reconnector.h"
#include "client/SavedHubs.h"
#include "client/InputHistory.h"
#include "client/MentionAlert.h"
#include "client/NickCompletion.h"
#include "client/OpenHub.h"
#include "client/PrivateConversation.h"
#include "client/ScriptBridge.h"
#include "client/TerminalAttributes.h"
#include "common/FileStore.h"
#include "hub/HubAddress.h"
#include "hub/HubEvent.h"
#include "hub/LoginList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class HubConnection;
class HubConnectAttempt;

class ClientApp : private HubDirectory {
public:
    // Start-up: the screen, the prompt, the banner, "Loaded.", the scripts,
    // then what the command line asks for.
    explicit ClientApp(const CommandLine& commandLine = CommandLine());
    // Teardown: the interpreter, the screen, then the hubs (and the
    // connects under way).
    ~ClientApp();
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    // The main loop, until quit.
    void run();

private:
    // Main loop.
    void runOneIteration();
    void runTickIfDue();
    void startFromCommandLine();
    void openNextCommandLineHub();
    void loadInitFile();
    void waitForWork();

    // Reconnecting (velt -r).
    void noticeConnectionEnd(OpenHub& hub);
    void reconnectIfDue(OpenHub& hub);
    void connectAgain(OpenHub& hub);

    // Saved hubs (SavedHubChoice.cpp).
    void readSavedHubs();
    void openSavedHubsAtStart();
    // What connect and the command line were given as the hub: a saved
    // hub's name or an address. Sets hubAddress; the saved hub, or null.
    const SavedHub* chooseHub(const std::string& word);
    // given: the -e in force for the hub, empty when none was.
    std::string encodingFor(const std::string& given) const;
    void applySavedHub(OpenHub& hub);
    // A password saved or given before goes without asking.
    bool sendKnownPassword(OpenHub& hub);

    // Changed certificates (ChangedCertificates.cpp).
    void offerToAccept(OpenHub& hub);
    void acceptCertificate(const std::string& which);
    OpenHub* hubToAccept(const std::string& which);

    // Commands and input modes.
    void setMode(int m);
    void handleKeyboard();
    void enterLine();
    void endOfInput();
    void handleLine(const std::string& line);
    void handleCommand(const std::string& line);
    void takeAddress(const std::string& address);
    bool answersAlreadyConnected(const std::string& address);
    void startConnecting(const std::string& encoding);
    void finishConnecting(OpenHub& hub);
    void dropIdleCurrentHub();
    bool connectHoldsInput() const;
    void printUsers();
    void printUserDetails(const std::string& nick);
    void loadScriptFile(const std::string& name);
    void buildCommands();
    void printHelp();
    bool requireConnected();
    void connectWithArguments(const std::string& arguments);
    bool hubIsConnected();
    bool hubIsLoggedIn();
    std::vector<std::string> hubNicks();
    // The hub the console talks to; null before the first connect ends.
    HubConnection* currentHub() { return current ? current->connection() : nullptr; }

    // The open hubs (HubList.cpp).
    OpenHub* findHub(const std::string& which) override;
    OpenHub* findHub(const HubAddress& address);
    OpenHub* findHubByNumber(int number);
    OpenHub& openHub(const std::string& address, const HubAddress& target, const std::string& encoding);
    void closeCurrentHub();
    void closeAllHubs();
    void printHubs();
    void switchHub(const std::string& which, const std::string& name);
    void showCurrentHub();
    // "[2] " while more than one hub is open, else nothing.
    std::string hubTag(const OpenHub& hub) const;
    const std::string& currentNick() const;
    PrivateConversation& conversation();

    // Private messages from the keyboard.
    void handleSayLine(const std::string& line);
    void handlePrivateLine(const std::string& line);
    void messageUser(const std::string& nick, const std::string& text);
    void sendPrivateLine(const std::string& nick, const std::string& text);
    bool hubHasUser(const std::string& nick);
    void showStatus(const std::string& text);

    // Hub event display.
    // The kind of event it showed (None for none).
    HubEventKind pollHub(OpenHub& hub);
    void pollClosingHubs();
    void showHubLine(OpenHub& hub, const std::string& line);
    void showHubLine(OpenHub& hub, const std::string& line, LineLook look);
    void alertMention();
    void openChatLog(OpenHub& hub);
    void reportChatLogFailure(OpenHub& hub);

    // What the script bridge reaches of the open hubs.
    OpenHub* currentOpenHub() override { return current; }
    std::vector<OpenHub*> openHubs() override;

    const CommandLine commandLine;
    // Members are destroyed in reverse order: scripts, screen, hubs.
    // The open hubs, by number.
    std::vector<std::unique_ptr<OpenHub>> hubs;
    // Hubs closed by the user that still show what they had brought, up to
    // their "Disconnected" line.
    std::vector<std::unique_ptr<OpenHub>> closingHubs;
    // One of hubs, or null when none is open.
    OpenHub* current = nullptr;
    // The hub that asked for the password at the prompt.
    int passwordHub = 0;
    // Command-line hubs not opened yet: the first waits for its nick.
    std::vector<CommandLineHub> commandLineHubs;
    std::unique_ptr<ConsoleScreen> screen;
    CommandTable commands;
    // What the bots store: it outlives every script environment.
    FileStore files;
    std::unique_ptr<ScriptBridge> scripts;
    int mode = ModeCommand;
    bool quitRequested = false;
    // What connect has been told so far: the address, then the nick.
    std::string hubAddress;
    std::string ownNick;
    // The saved hub hubAddress came from, or null.
    const SavedHub* savedChoice = nullptr;
    // Read once at start; savedChoice points into it.
    SavedHubs savedHubs;
    bot::TickSchedule ticks{0};
    // Up and Down at each prompt; the password prompt keeps none.
    std::map<int, InputHistory> histories;
    NickCompletion nickCompletion;
    // The conversation state while no hub is open.
    PrivateConversation noHubConversation;
    MentionAlert mentionAlert;
};
