#include "client/MentionAlert.h"

namespace {

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

unsigned char lowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool matchesAt(const std::string& text, size_t at, const std::string& nick)
{
    for (size_t i = 0; i < nick.size(); ++i) {
        if (lowerAscii(static_cast<unsigned char>(text[at + i])) != lowerAscii(static_cast<unsigned char>(nick[i])))
            return false;
    }
    return true;
}

} // namespace

bool mentionsNick(const std::string& text, const std::string& nick)
{
    if (nick.empty() || nick.size() > text.size())
        return false;
    // A nick that starts or ends with a word byte must not run on into one;
    // one that starts or ends with punctuation ("[bot]") stands on its own.
    const bool wordStart = isWordByte(static_cast<unsigned char>(nick.front()));
    const bool wordEnd = isWordByte(static_cast<unsigned char>(nick.back()));
    for (size_t at = 0; at + nick.size() <= text.size(); ++at) {
        if (!matchesAt(text, at, nick))
            continue;
        size_t end = at + nick.size();
        bool freeBefore = !wordStart || at == 0 || !isWordByte(static_cast<unsigned char>(text[at - 1]));
        bool freeAfter = !wordEnd || end == text.size() || !isWordByte(static_cast<unsigned char>(text[end]));
        if (freeBefore && freeAfter)
            return true;
    }
    return false;
}

bool MentionAlert::takeBell(uint32_t nowMs)
{
    if (!bellWanted_)
        return false;
    // Unsigned difference, so a wrapped tick count still measures the gap.
    if (rang_ && static_cast<uint32_t>(nowMs - lastRingMs_) < BellGapMs)
        return false;
    rang_ = true;
    lastRingMs_ = nowMs;
    return true;
}
