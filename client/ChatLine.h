#pragma once
// A line entered in public chat mode: chat for the hub, or one of the few
// private-message commands the client answers itself. Every other line,
// '/' or not, is the hub's: hubs have commands of their own ("+help",
// "!help", "/me waves").

#include <string>

enum class ChatLineKind {
    Public,       // the whole line goes to the hub as chat
    Private,      // "/msg NICK TEXT" or "/pm NICK TEXT"
    PrivateUsage, // "/msg" or "/pm" without a nick or without text
    Reply,        // "/r TEXT": TEXT to whoever wrote to us last
    ReplyUsage,   // "/r" without text
    SwitchHub,    // "/hub N": N (a number, name or address) in text
    SwitchHubUsage, // "/hub" alone
};

struct ChatLine {
    ChatLineKind kind = ChatLineKind::Public;
    std::string nick; // Private only
    std::string text; // Private and Reply: the message as typed; SwitchHub: the hub
};

ChatLine parseChatLine(const std::string& line);

// What Tab puts after the nick it completes in chat, from head, the input
// before the nick's word: a space after "/msg " and "/pm ", where the text
// follows; ": " at the start of the line; nothing elsewhere.
std::string chatNickSuffix(const std::string& head);
