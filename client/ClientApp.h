#pragma once
// The console program's application object: owns the hub connection, the
// screen and the script environment for the whole run, and drives the
// single-threaded main loop.

#include "bot/TickSchedule.h"
#include "client/ChatLog.h"
#include "client/ClientMode.h"
#include "client/CommandArguments.h"
#include "client/CommandLine.h"
#include "client/ConsoleScreen.h"
#include "client/Reconnector.h"
#include "client/InputHistory.h"
#include "client/MentionAlert.h"
#include "client/NickCompletion.h"
#include "client/PrivateConversation.h"
#include "client/TerminalAttributes.h"
#include "hub/HubAddress.h"
#include "hub/LoginList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CScriptEngine;
namespace bot {
class HookLoop;
}
class CScriptVar;
class HubConnection;
class HubConnectAttempt;

class ClientApp {
public:
    // Start-up: the screen, the prompt, the banner, "Loaded.", the scripts,
    // then what the command line asks for.
    explicit ClientApp(const CommandLine& commandLine = CommandLine());
    // Teardown: the interpreter, the screen, then the hub connection (or
    // the connect under way).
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
    void loadInitFile();
    void waitForWork();

    // Reconnecting (velt -r).
    void noticeConnectionEnd();
    void reconnectIfDue();

    // Commands and input modes.
    void setMode(int m);
    void handleKeyboard();
    void enterLine();
    void endOfInput();
    void handleLine(const std::string& line);
    void handleCommand(const std::string& line);
    void startConnecting();
    void connectToHub();
    void finishConnecting();
    void abandonConnecting();
    bool connectHoldsInput() const;
    void printUsers();
    void printUserDetails(const std::string& nick);
    void loadScriptFile(const std::string& name);
    bool runWithArguments(const CommandArguments& command);
    void connectWithArguments(const std::string& arguments);
    bool hubIsConnected();
    std::vector<std::string> hubNicks();
    // The hub the console talks to; null before the first connect ends.
    HubConnection* currentHub() { return hub.get(); }

    // Private messages from the keyboard.
    void handleSayLine(const std::string& line);
    void handlePrivateLine(const std::string& line);
    void messageUser(const std::string& nick, const std::string& text);
    void sendPrivateLine(const std::string& nick, const std::string& text);
    bool hubHasUser(const std::string& nick);
    void showStatus(const std::string& text);

    // Hub event display.
    void pollHub();
    void showHubLine(const std::string& line);
    void showHubLine(const std::string& line, LineLook look);
    void alertMention();
    void openChatLog();
    void reportChatLogFailure();

    // Script bridge.
    void setupScript();
    void runScript(const std::string& text);
    void runHooks(const bot::HookLoop& loop);
    void runGuarded(const std::function<void()>& run);
    void callNickHooks(const char* list, const char* prologue, const std::string& nick);
    void callPublicHooks(const std::string& nick, const std::string& message);
    void callPrivateHooks(const std::string& nick, const std::string& message);
    void callChatHooks(const char* list, const std::string& nick, const std::string& message);
    void callJoinHooks(const std::string& nick, bool atLogin);
    void callQuitHooks(const std::string& nick);
    void registerNatives();
    static void nativeHttpGet(CScriptVar* scope, void* userdata);
    static void nativeFileGet(CScriptVar* scope, void* userdata);
    static void nativeFilePut(CScriptVar* scope, void* userdata);
    static void nativeSayConsole(CScriptVar* scope, void* userdata);
    static void nativeSayPublic(CScriptVar* scope, void* userdata);
    static void nativeSayPrivate(CScriptVar* scope, void* userdata);

    const CommandLine commandLine;
    // Members are destroyed in reverse order: interpreter, screen, hub.
    std::unique_ptr<HubConnection> hub;
    // A connect under way; hub is null meanwhile, as for a link not up.
    std::unique_ptr<HubConnectAttempt> connecting;
    std::unique_ptr<ConsoleScreen> screen;
    std::unique_ptr<CScriptEngine> interpreter;
    int mode = ModeCommand;
    bool quitRequested = false;
    std::string hubAddress;
    // hubAddress as read, once it has been read without a fault.
    HubAddress hubTarget;
    std::string ownNick;
    bot::TickSchedule ticks{0};
    Reconnector reconnector;
    // Up and Down at each prompt; the password prompt keeps none.
    std::map<int, InputHistory> histories;
    NickCompletion nickCompletion;
    PrivateConversation conversation;
    MentionAlert mentionAlert;
    ChatLog chatLog;
    LoginList loginList;
};
