/*
 * Both directions shift bits through a 32-bit accumulator, highest first, while held counts the
 * low bits not yet written out.
 */
#include "common/Base32.h"

#include <cstdint>

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int digitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '2' && c <= '7')
        return c - '2' + 26;
    return -1;
}

} // namespace

std::string base32Encode(const std::string& bytes)
{
    std::string text;
    // Rounds up to whole digits: 1 byte gives (8 + 4) / 5 = 2.
    text.reserve((bytes.size() * 8 + 4) / 5);
    uint32_t bits = 0;
    int held = 0;
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        held += 8;
        while (held >= 5) {
            held -= 5;
            text += Alphabet[(bits >> held) & 31];
        }
    }
    // Left-over bits are filled up with zeros on the right: the byte 0xFF gives digit 31, then 7
    // << 2 = 28, so "74".
    if (held > 0)
        text += Alphabet[(bits << (5 - held)) & 31];
    return text;
}

bool base32Decode(const std::string& text, std::string& bytes)
{
    bytes.clear();
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        const int value = digitValue(c);
        // On false, bytes keeps what was decoded up to here.
        if (value < 0)
            return false;
        bits = (bits << 5) | uint32_t(value);
        held += 5;
        if (held >= 8) {
            held -= 8;
            bytes += char((bits >> held) & 0xff);
        }
    }
    // A whole encoding leaves fewer than five bits over, all of them zero.
    return held < 5 && (bits & ((1u << held) - 1)) == 0;
}
