#include "common/TextEncoding.h"

#include <cerrno>
#include <iconv.h>
#include <utility>

namespace {

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);
const char* const ReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Owns one iconv conversion descriptor.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (isOpen())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool isOpen() const { return cd_ != NoConverter; }
    iconv_t get() const { return cd_; }
    // Hands the descriptor over; this object then owns nothing.
    iconv_t release() { return std::exchange(cd_, NoConverter); }

private:
    iconv_t cd_;
};

// How many bytes the bytes at text hold of a character that could not be
// converted, after its stand-in has been appended to out.
using Replace = size_t (*)(const unsigned char* text, size_t left, std::string& out);

// Length of the well-formed UTF-8 sequence at text, or 0 when there is none:
// overlong forms, surrogates and values above U+10FFFF are not well formed.
size_t utf8SequenceLength(const unsigned char* text, size_t left)
{
    const unsigned char lead = text[0];
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (left < length || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (text[i] < 0x80 || text[i] > 0xBF)
            return 0;
    }
    return length;
}

// Towards UTF-8: each byte that does not convert is one U+FFFD.
size_t replaceInvalidByte(const unsigned char*, size_t, std::string& out)
{
    out += ReplacementCharacter;
    return 1;
}

// Towards the hub: a character it cannot carry, or a byte that is not UTF-8
// at all, is one '?'.
size_t replaceUncarriedCharacter(const unsigned char* text, size_t left, std::string& out)
{
    out += '?';
    size_t length = utf8SequenceLength(text, left);
    return length == 0 ? 1 : length;
}

// Brings the descriptor back to its initial shift state, appending what that
// takes (for stateful encodings an escape sequence, otherwise nothing).
void resetState(iconv_t cd, std::string& out)
{
    char buffer[64];
    char* next = buffer;
    size_t room = sizeof buffer;
    if (iconv(cd, nullptr, nullptr, &next, &room) != static_cast<size_t>(-1))
        out.append(buffer, static_cast<size_t>(next - buffer));
}

std::string convert(iconv_t cd, const std::string& text, Replace replace)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* next = buffer;
        size_t room = sizeof buffer;
        size_t result = iconv(cd, &in, &inLeft, &next, &room);
        out.append(buffer, static_cast<size_t>(next - buffer));
        if (result != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG && next != buffer)
            continue;
        // An invalid byte, a sequence cut off at the end, a character without
        // a place in the target (or an error iconv has no name for): a stand-in
        // goes out, in the initial shift state, and the bytes are skipped, so
        // every pass makes progress.
        resetState(cd, out);
        size_t skip = replace(reinterpret_cast<const unsigned char*>(in), inLeft, out);
        in += skip;
        inLeft -= skip;
    }
    resetState(cd, out);
    return out;
}

// Every ASCII byte but NUL, as NMDC needs it unchanged in both directions.
std::string asciiBytes()
{
    std::string bytes;
    for (int c = 1; c < 0x80; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

} // namespace

TextEncoding::TextEncoding() = default;

TextEncoding::~TextEncoding() { release(); }

TextEncoding::TextEncoding(TextEncoding&& other) noexcept { *this = std::move(other); }

TextEncoding& TextEncoding::operator=(TextEncoding&& other) noexcept
{
    if (this != &other) {
        release();
        name_ = std::move(other.name_);
        other.name_.clear();
        toUtf8_ = std::exchange(other.toUtf8_, nullptr);
        fromUtf8_ = std::exchange(other.fromUtf8_, nullptr);
    }
    return *this;
}

void TextEncoding::release()
{
    if (toUtf8_)
        iconv_close(static_cast<iconv_t>(toUtf8_));
    if (fromUtf8_)
        iconv_close(static_cast<iconv_t>(fromUtf8_));
    toUtf8_ = fromUtf8_ = nullptr;
    name_.clear();
}

bool TextEncoding::select(const std::string& name)
{
    // iconv's "//TRANSLIT" and "//IGNORE" suffixes would drop or alter
    // characters instead of the stand-ins; they are not encoding names.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    Converter toUtf8("UTF-8", name.c_str());
    Converter fromUtf8(name.c_str(), "UTF-8");
    if (!toUtf8.isOpen() || !fromUtf8.isOpen())
        return false;
    // UTF-16, UTF-7 or EBCDIC would turn the protocol's own bytes into others.
    const std::string ascii = asciiBytes();
    if (convert(toUtf8.get(), ascii, replaceInvalidByte) != ascii
        || convert(fromUtf8.get(), ascii, replaceUncarriedCharacter) != ascii)
        return false;
    release();
    name_ = name;
    toUtf8_ = toUtf8.release();
    fromUtf8_ = fromUtf8.release();
    return true;
}

bool TextEncoding::isKnown(const std::string& name) { return TextEncoding().select(name); }

std::string TextEncoding::toUtf8(const std::string& text)
{
    return converts() ? convert(static_cast<iconv_t>(toUtf8_), text, replaceInvalidByte) : text;
}

std::string TextEncoding::fromUtf8(const std::string& text)
{
    return converts() ? convert(static_cast<iconv_t>(fromUtf8_), text, replaceUncarriedCharacter) : text;
}
