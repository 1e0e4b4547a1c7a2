/*
 * Builds the escaped copy in one pass, byte by byte, so a multi-byte UTF-8 character becomes
 * several escapes.
 */
#include "http/PercentEscape.h"

namespace {

bool isAsciiAlphanumeric(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::string percentEscape(const std::string& text)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size() * 3);
    for (char byte : text) {
        // Unsigned, so that for a byte above 0x7F the shift below gives an index of 8 to 15, not a
        // negative one.
        unsigned char c = static_cast<unsigned char>(byte);
        if (c == 0)
            break;
        if (isAsciiAlphanumeric(c)) {
            escaped += byte;
        } else {
            escaped += '%';
            escaped += Hex[c >> 4];
            escaped += Hex[c & 0x0F];
        }
    }
    return escaped;
}
