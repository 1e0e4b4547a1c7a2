/*
 * Completes the last word of an input line to a matching nick, and steps through the matches when
 * called again on its own result. The word and the text before it are kept from the first call,
 * since the input then shows a nick instead.
 */
#include "client/NickCompletion.h"

#include <cctype>

namespace {

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        // Bytes from 128 up must be equal, so no part of a UTF-8 character is case-folded.
        if (a != b && !(a < 128 && b < 128 && std::tolower(a) == std::tolower(b)))
            return false;
    }
    return true;
}

std::vector<std::string> matchesOf(const std::string& word, const std::vector<std::string>& nicks)
{
    std::vector<std::string> matches;
    for (const std::string& nick : nicks) {
        if (startsWithIgnoringCase(nick, word))
            matches.push_back(nick);
    }
    return matches;
}

} // namespace

std::string NickCompletion::chatSuffix(const std::string& head) { return head.empty() ? ": " : ""; }

bool NickCompletion::complete(std::string& input, const std::vector<std::string>& nicks, SuffixRule suffixFor)
{
    bool stepping = !lastResult_.empty() && input == lastResult_;
    if (stepping) {
        ++index_;
    } else {
        size_t space = input.rfind(' ');
        // "hi al" splits into "hi " and "al".
        head_ = space == std::string::npos ? std::string() : input.substr(0, space + 1);
        word_ = input.substr(head_.size());
        index_ = 0;
    }
    std::vector<std::string> matches = word_.empty() ? std::vector<std::string>() : matchesOf(word_, nicks);
    if (matches.empty()) {
        lastResult_.clear();
        return false;
    }
    // Wraps past the last match, and also when fewer nicks match than before: index 3 with 3
    // matches gives 0.
    index_ %= matches.size();
    input = head_ + matches[index_] + suffixFor(head_);
    lastResult_ = input;
    return true;
}
