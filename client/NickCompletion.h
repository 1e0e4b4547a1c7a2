#pragma once
// Tab in chat: completes the word before the end of the input to a nick.

#include <string>
#include <vector>

class NickCompletion {
public:
    // What follows a completed nick, from the input before its word.
    using SuffixRule = std::string (*)(const std::string& head);
    // ": " after a nick that starts the line, nothing elsewhere.
    static std::string chatSuffix(const std::string& head);

    // Replaces the last word of input (after its last space) with the first
    // nick, in the order given, that starts with it, ignoring ASCII letter
    // case, and adds what suffixFor gives for the input before it. A Tab right
    // after a completion, the input unchanged, steps on to the next nick
    // that matched the word first typed, and from the last back to the
    // first. False, input unchanged, when no nick matches or the word is
    // empty.
    bool complete(std::string& input, const std::vector<std::string>& nicks, SuffixRule suffixFor = chatSuffix);

private:
    std::string lastResult_; // the input the last completion left
    std::string head_;       // the input before the word
    std::string word_;       // the word as typed
    size_t index_ = 0;       // which match lastResult_ shows
};
