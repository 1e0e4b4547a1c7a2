#pragma once
// Tab in chat: completes the word before the end of the input to a nick.

#include <string>
#include <vector>

class NickCompletion {
public:
    // Replaces the last word of input (after its last space) with the first
    // nick, in the order given, that starts with it, ignoring ASCII letter
    // case; a nick that starts the line gets ": " after it. A Tab right
    // after a completion, the input unchanged, steps on to the next nick
    // that matched the word first typed, and from the last back to the
    // first. False, input unchanged, when no nick matches or the word is
    // empty.
    bool complete(std::string& input, const std::vector<std::string>& nicks);

private:
    std::string lastResult_; // the input the last completion left
    std::string head_;       // the input before the word
    std::string word_;       // the word as typed
    size_t index_ = 0;       // which match lastResult_ shows
};
