#pragma once
// One hub the console holds open: its address and nick, its connection (or
// the connect under way), its reconnect timer, chat log, text encoding,
// log-in list and private-conversation state. The application keeps a list
// of them and shows what they bring; an OpenHub prints nothing itself.

#include "client/ChatLog.h"
#include "client/PrivateConversation.h"
#include "client/Reconnector.h"
#include "hub/HubAddress.h"
#include "hub/LoginList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HubConnection;
class HubConnectAttempt;

// What one hub needs the main loop's poll(2) to watch.
struct HubWait {
    int readable = -1;
    int writable = -1;
    // Milliseconds until the hub has something to do without a byte
    // arriving; -1 for nothing due.
    int dueMs = -1;
    // Work waits now: the loop must not sleep.
    bool busy = false;
};

class OpenHub {
public:
    // address as typed, target its reading; encoding empty for the bytes
    // as they come.
    OpenHub(int number, const std::string& address, const HubAddress& target, const std::string& nick,
        const std::string& encoding, bool reconnect);
    ~OpenHub();
    OpenHub(const OpenHub&) = delete;
    OpenHub& operator=(const OpenHub&) = delete;

    int number() const { return number_; }
    // What names the hub in the tags and the lists: its short name, or its
    // number.
    std::string tag() const { return name_.empty() ? std::to_string(number_) : name_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& address() const { return address_; }
    const HubAddress& target() const { return target_; }
    const std::string& nick() const { return nick_; }
    const std::string& encoding() const { return encoding_; }
    // Whether text stands for the same hub (protocol, TLS, host and port).
    bool hasAddress(const HubAddress& other) const;
    // Whether a connection that ends on its own is tried again.
    bool reconnects() const { return reconnects_; }
    // The password saved for the hub, sent whenever it asks; empty for none.
    // Held here only, never shown or written.
    void setSavedPassword(const std::string& password) { savedPassword_ = password; }
    const std::string& savedPassword() const { return savedPassword_; }
    // After the last connect ended on a certificate other than the one
    // remembered for the hub: the keyprint the hub presented; else empty.
    const std::string& changedKeyprint() const { return changedKeyprint_; }

    // Drops the old connection and starts a new one to the same address,
    // as nick. The reconnect timer is the caller's to set.
    void connect();
    // Takes the connect's next steps; true once it has ended this call, and
    // the connection (up or not) is then there.
    bool finishConnecting();
    void abandonConnecting();
    bool isConnecting() const { return connecting_ != nullptr; }
    // The last connect ended on a certificate its keyprint refused.
    bool certificateRefused() const { return certificateRefused_; }
    // Closes the link; events already queued stay.
    void close();

    // Null while connecting and before the first connect has ended.
    HubConnection* connection() { return connection_.get(); }
    bool isConnected();

    Reconnector& reconnector() { return reconnector_; }
    ChatLog& chatLog() { return chatLog_; }
    LoginList& loginList() { return loginList_; }
    PrivateConversation& conversation() { return conversation_; }

    // For the main loop's sleep, at now (a millisecond tick).
    HubWait wait(uint32_t now) const;

private:
    int number_;
    std::string name_;
    std::string address_;
    HubAddress target_;
    std::string nick_;
    std::string encoding_;
    bool reconnects_;
    std::string savedPassword_;
    std::string changedKeyprint_;
    std::unique_ptr<HubConnection> connection_;
    std::unique_ptr<HubConnectAttempt> connecting_;
    bool certificateRefused_ = false;
    Reconnector reconnector_;
    ChatLog chatLog_;
    LoginList loginList_;
    PrivateConversation conversation_;
};
