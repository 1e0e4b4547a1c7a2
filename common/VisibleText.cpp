#include "common/VisibleText.h"

namespace {

bool isC0Control(unsigned char byte) { return (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f; }

// The second byte of a two-byte UTF-8 sequence whose first is 0xC2 and
// whose code point is U+0080 to U+009F.
bool isC1Continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0x9f; }

void appendCaret(std::string& out, unsigned char control) { out += {'^', char(control == 0x7f ? '?' : control + 0x40)}; }

bool isContinuationByte(unsigned char byte) { return (byte & 0xc0) == 0x80; }

} // namespace

bool isVisibleText(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (isC0Control(byte))
            return false;
        if (byte == 0xc2 && i + 1 < text.size() && isC1Continuation(static_cast<unsigned char>(text[i + 1])))
            return false;
    }
    return true;
}

std::string visibleText(const std::string& text)
{
    if (isVisibleText(text))
        return text;
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (isC0Control(byte)) {
            appendCaret(out, byte);
        } else if (byte == 0xc2 && i + 1 < text.size() && isC1Continuation(static_cast<unsigned char>(text[i + 1]))) {
            // As cat -v shows the same control sent as one 8-bit byte.
            out += "M-";
            appendCaret(out, static_cast<unsigned char>(text[++i]) - 0x80);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string cutShownLine(const std::string& line, size_t most)
{
    if (line.size() <= most)
        return line;
    size_t end = most;
    // Back to the start of the character the cut falls in; a run of stray
    // continuation bytes (text that is not UTF-8) is not followed far.
    for (size_t back = 0; back < 3 && end > 0 && isContinuationByte(static_cast<unsigned char>(line[end])); ++back)
        --end;
    return line.substr(0, end) + "(...)";
}
