#pragma once
// Who the user talks to privately on the current hub: the peer of the
// private conversation mode, and whoever wrote to the user last, for "/r".

#include <string>

class PrivateConversation {
public:
    // The conversation mode's peer; empty outside it.
    const std::string& peer() const { return peer_; }
    void open(const std::string& nick) { peer_ = nick; }
    void close() { peer_.clear(); }

    // The sender of the last private message received; empty before one.
    const std::string& replyTarget() const { return replyTarget_; }
    void noteReceived(const std::string& sender) { replyTarget_ = sender; }

    // Another hub: nobody there has written yet.
    void forgetHub()
    {
        peer_.clear();
        replyTarget_.clear();
    }

    // The conversation mode's prompt, the mirror of ": <OWN> " in chat mode;
    // hubTag names the hub while several are open.
    std::string prompt(const std::string& ownNick, const std::string& hubTag = std::string()) const
    {
        return ": " + hubTag + "<" + ownNick + " -> " + peer_ + "> ";
    }

private:
    std::string peer_;
    std::string replyTarget_;
};
