#pragma once
// A second ADC client that the tests drive (tests/support/adc_peer.py): a
// guest with a client id of its own, telling what it sees as plain lines
// ("JOIN nick", "PUBLIC nick text", "ACTION nick text", "PRIVATE nick text",
// "PART nick", "STATUS code text", "LOGGED IN", "CLOSED"; line breaks in
// texts as "\n").

#include "tests/support/ChildProcess.h"

#include <memory>
#include <string>

namespace testsupport {

class AdcPeer {
public:
    AdcPeer(int port, const std::string& nick, const std::string& description = "", long long share = 0);

    // Waits until the peer printed the line (whole).
    bool sees(const std::string& line);
    bool loggedIn() { return sees("LOGGED IN"); }
    void say(const std::string& text) { command("say " + text); }
    void sendPrivate(const std::string& nick, const std::string& text) { command("pm " + nick + " " + text); }
    void quit() { command("quit"); }
    std::string output() { return process_->output(); }

private:
    void command(const std::string& line) { process_->write(line + "\n"); }

    std::unique_ptr<ChildProcess> process_;
};

} // namespace testsupport
