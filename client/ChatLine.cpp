/*
 * Sorts an entered line by its first word, and picks the completion suffix with the same test for
 * private commands, so both agree on which words take a nick.
 */
#include "client/ChatLine.h"

#include "client/CommandArguments.h"
#include "client/NickCompletion.h"

namespace {

bool isPrivateCommand(const std::string& word) { return word == "/msg" || word == "/pm"; }

} // namespace

ChatLine parseChatLine(const std::string& line)
{
    ChatLine parsed;
    std::string word;
    std::string rest;
    splitFirstWord(line, word, rest);
    if (isPrivateCommand(word)) {
        splitFirstWord(rest, parsed.nick, parsed.text);
        parsed.kind = parsed.nick.empty() || parsed.text.empty() ? ChatLineKind::PrivateUsage : ChatLineKind::Private;
    } else if (word == "/r") {
        parsed.text = rest;
        parsed.kind = rest.empty() ? ChatLineKind::ReplyUsage : ChatLineKind::Reply;
    } else if (word == "/hub" && rest.find(' ') == std::string::npos) {
        // "/hub" with more words after it is left to the hub, which may
        // have a command of that name.
        parsed.text = rest;
        parsed.kind = rest.empty() ? ChatLineKind::SwitchHubUsage : ChatLineKind::SwitchHub;
    }
    // A line no branch claimed is still Public, with text empty: the caller has to send its own
    // line.
    return parsed;
}

std::string chatNickSuffix(const std::string& head)
{
    std::string word;
    std::string rest;
    splitFirstWord(head, word, rest);
    // With "/msg " the head is longer than its word, 5 against 4, so a nick comes next; "/msg bob
    // " has a rest and falls through.
    if (isPrivateCommand(word) && rest.empty() && head.size() > word.size())
        return " ";
    return NickCompletion::chatSuffix(head);
}
