#pragma once
// What a hub connection reports to its owner: one record per happening,
// handed out by value, oldest first.

#include <string>

// The numbers are fixed: owners and their scripts switch on them.
enum class HubEventKind : int {
    None = 0,            // nothing queued; never queued itself
    Log = 1,             // diagnostic trace: "CONN", "SEND", "RECV", "ERROR" or no tag
    Public = 2,          // public chat: source is the nick
    Private = 3,         // private message: source is the sender
    Status = 4,          // a line for the user
    Join = 5,            // a nick entered the user list
    Quit = 6,            // "$Quit" arrived for a nick
    UserInfo = 7,        // a known user's record was replaced
    PasswordRequest = 8, // the hub asked for a password
    Disconnected = 9,    // the connection went down after data had arrived
};

struct HubEvent {
    HubEventKind kind = HubEventKind::None;
    std::string source;
    std::string text;
};

inline bool operator==(const HubEvent& a, const HubEvent& b)
{
    return a.kind == b.kind && a.source == b.source && a.text == b.text;
}

inline bool operator!=(const HubEvent& a, const HubEvent& b) { return !(a == b); }
