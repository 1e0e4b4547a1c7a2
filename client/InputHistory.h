#pragma once
// The lines entered earlier in one input mode, for Up and Down.

#include <string>
#include <vector>

class InputHistory {
public:
    // Keeps a line entered; empty lines and a repeat of the newest are not
    // kept. Browsing starts again from the empty line.
    void add(const std::string& line);
    // Up: the next older line into input; false (input unchanged) when there
    // is none.
    bool older(std::string& input);
    // Down: the next newer line, or the empty line after the newest; false
    // when already at the empty line.
    bool newer(std::string& input);
    // Back to the empty line without changing any input.
    void restart() { position_ = lines_.size(); }

private:
    std::vector<std::string> lines_;
    size_t position_ = 0; // lines_.size() is the empty line
};
