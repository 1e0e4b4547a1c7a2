#pragma once
// Lines the user should not miss: public chat that names them and every
// private message. The bell for them rings at most once in a while, so a
// busy channel that keeps saying the nick does not keep beeping.

#include <cstdint>
#include <string>

// nick as a whole word of text, in any ASCII letter case: "Me:", "@me" and
// "me's" name "me", "meow" and "teme" do not. Bytes of UTF-8 characters count
// as letters, so a nick is not found inside a longer non-ASCII word.
bool mentionsNick(const std::string& text, const std::string& nick);

class MentionAlert {
public:
    static constexpr uint32_t BellGapMs = 10000;

    explicit MentionAlert(bool bellWanted) : bellWanted_(bellWanted) {}

    // True when the bell should ring for a mention at nowMs (a millisecond
    // tick count that may wrap): the bell is wanted and it has not rung in
    // the last BellGapMs.
    bool takeBell(uint32_t nowMs);

private:
    bool bellWanted_;
    bool rang_ = false;
    uint32_t lastRingMs_ = 0;
};
