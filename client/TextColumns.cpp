/*
 * Measures and cuts UTF-8 text by the columns it takes on a terminal. Everything rests on
 * decode(), which tells how many bytes the character at a position has; columnsOf() adds its
 * width, and the public functions walk the text with these from the front. A step is at least one
 * byte, even on broken input, so the walks always end. Nothing is kept between calls.
 */
#include "client/TextColumns.h"

namespace {

// Continuation bytes have 10 as their top two bits: 0xA9 passes, while the lead byte 0xC3 does
// not.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length and code point of the sequence at text[at]; length 1 and no code
// point when it is not a complete, well-formed sequence (overlong forms and
// surrogates included).
size_t decode(const std::string& text, size_t at, unsigned& codePoint)
{
    unsigned char lead = static_cast<unsigned char>(text[at]);
    // Set before any check, so that each early return for a broken sequence leaves 0, which
    // isWide() counts as narrow.
    codePoint = lead < 0x80 ? lead : 0;
    size_t length;
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms of ASCII. They fall through to the last
    // branch, as do ASCII itself, stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 A0 starts at U+0800, the first code point that needs three bytes; anything lower is
        // overlong. After ED, a second byte from A0 on would give the surrogates from U+D800.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 starts at U+10000, the first that needs four bytes, and F4 8F ends at U+10FFFF,
        // the last code point there is.
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 1;
    }
    // Must come before the reads below: a sequence cut off by the end of the text counts byte by
    // byte.
    if (at + length > text.size())
        return 1;
    unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high)
        return 1;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. E4
    // B8 AD gives 4, then 0x138, then 0x4E2D.
    unsigned value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (!isContinuation(c))
            return 1;
        value = (value << 6) | (c & 0x3F);
    }
    codePoint = value;
    return length;
}

// East Asian Wide and Fullwidth ranges, and the emoji terminals draw two
// columns wide. Counting a character too wide only leaves a column unused;
// too narrow would wrap the row.
bool isWide(unsigned c)
{
    static const unsigned ranges[][2] = {
        { 0x1100, 0x115F }, { 0x231A, 0x231B }, { 0x2329, 0x232A }, { 0x23E9, 0x23EC }, { 0x23F0, 0x23F0 },
        { 0x23F3, 0x23F3 }, { 0x25FD, 0x25FE }, { 0x2614, 0x2615 }, { 0x2648, 0x2653 }, { 0x267F, 0x267F },
        { 0x2693, 0x2693 }, { 0x26A1, 0x26A1 }, { 0x26AA, 0x26AB }, { 0x26BD, 0x26BE }, { 0x26C4, 0x26C5 },
        { 0x26CE, 0x26CE }, { 0x26D4, 0x26D4 }, { 0x26EA, 0x26EA }, { 0x26F2, 0x26F3 }, { 0x26F5, 0x26F5 },
        { 0x26FA, 0x26FA }, { 0x26FD, 0x26FD }, { 0x2705, 0x2705 }, { 0x270A, 0x270B }, { 0x2728, 0x2728 },
        { 0x274C, 0x274C }, { 0x274E, 0x274E }, { 0x2753, 0x2755 }, { 0x2757, 0x2757 }, { 0x2795, 0x2797 },
        { 0x27B0, 0x27B0 }, { 0x27BF, 0x27BF }, { 0x2B1B, 0x2B1C }, { 0x2B50, 0x2B50 }, { 0x2B55, 0x2B55 },
        { 0x2E80, 0x303E }, { 0x3041, 0x33FF }, { 0x3400, 0x4DBF }, { 0x4E00, 0x9FFF }, { 0xA000, 0xA4CF },
        { 0xA960, 0xA97F }, { 0xAC00, 0xD7A3 }, { 0xF900, 0xFAFF }, { 0xFE10, 0xFE19 }, { 0xFE30, 0xFE6F },
        { 0xFF00, 0xFF60 }, { 0xFFE0, 0xFFE6 }, { 0x16FE0, 0x16FE4 }, { 0x17000, 0x18CFF }, { 0x1B000, 0x1B2FF },
        { 0x1F004, 0x1F004 }, { 0x1F0CF, 0x1F0CF }, { 0x1F18E, 0x1F18E }, { 0x1F191, 0x1F19A },
        { 0x1F200, 0x1F251 }, { 0x1F300, 0x1F64F }, { 0x1F680, 0x1F6FF }, { 0x1F7E0, 0x1F7EB },
        { 0x1F90C, 0x1F9FF }, { 0x1FA70, 0x1FAFF }, { 0x20000, 0x2FFFD }, { 0x30000, 0x3FFFD },
    };
    // Relies on the rows being in ascending order without overlap: the first row that starts
    // beyond c ends the search. ASCII therefore stops at the first row; a new range must go in its
    // place.
    for (const auto& range : ranges) {
        if (c < range[0])
            return false;
        if (c <= range[1])
            return true;
    }
    return false;
}

size_t columnsOf(const std::string& text, size_t at, size_t& length)
{
    unsigned codePoint = 0;
    length = decode(text, at, codePoint);
    return isWide(codePoint) ? 2 : 1;
}

} // namespace

size_t characterLength(const std::string& text, size_t at)
{
    unsigned codePoint;
    return decode(text, at, codePoint);
}

size_t lastCharacterLength(const std::string& text)
{
    // Tries starts two, three and four bytes before the end and accepts one only if its sequence
    // reaches the end exactly. For E4 B8 AD the start at B8 fails and the one at E4 gives 3; for
    // "ab" none fits and the answer is 1.
    for (size_t length = 2; length <= 4 && length <= text.size(); ++length) {
        if (characterLength(text, text.size() - length) == length)
            return length;
    }
    return text.empty() ? 0 : 1;
}

size_t characterCount(const std::string& text)
{
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += characterLength(text, at))
        ++count;
    return count;
}

size_t textColumns(const std::string& text)
{
    size_t columns = 0, length = 0;
    for (size_t at = 0; at < text.size(); at += length)
        columns += columnsOf(text, at, length);
    return columns;
}

std::string leadingColumns(const std::string& text, size_t columns)
{
    size_t used = 0, at = 0, length = 0;
    while (at < text.size()) {
        size_t width = columnsOf(text, at, length);
        // Stops before a character that would only half fit: two wide ones in 3 columns give just
        // the first, and one column stays free.
        if (used + width > columns)
            break;
        used += width;
        at += length;
    }
    return text.substr(0, at);
}

std::vector<CharacterSpan> characterSpans(const std::string& text)
{
    std::vector<CharacterSpan> spans;
    characterSpans(text, spans);
    return spans;
}

void characterSpans(const std::string& text, std::vector<CharacterSpan>& spans)
{
    spans.clear();
    size_t length = 0;
    // columnsOf() sets length while the span is built, and the loop's step then uses it.
    for (size_t at = 0; at < text.size(); at += length)
        spans.push_back({ at, columnsOf(text, at, length) });
}

std::string trailingColumns(const std::string& text, size_t columns)
{
    // Characters can only be told apart from the front.
    std::vector<CharacterSpan> spans = characterSpans(text);
    size_t used = 0, first = spans.size();
    // Adds characters from the end while they fit. Widths 1, 2, 1 in 3 columns take the last two
    // and leave the first.
    while (first > 0 && used + spans[first - 1].columns <= columns)
        used += spans[--first].columns;
    // When nothing fits, first is still one past the last span and must not be used as an index.
    return first < spans.size() ? text.substr(spans[first].start) : std::string();
}
