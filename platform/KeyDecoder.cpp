#include "platform/KeyDecoder.h"

#include <string>

namespace platform {

namespace {

constexpr unsigned char Delete = 127;

// The key of a final byte without parameters: "ESC [ X" or "ESC O X".
NamedKey plainName(unsigned char final)
{
    switch (final) {
    case 'A':
        return NamedKey::Up;
    case 'B':
        return NamedKey::Down;
    case 'C':
        return NamedKey::Right;
    case 'D':
        return NamedKey::Left;
    case 'H':
        return NamedKey::Home;
    case 'F':
        return NamedKey::End;
    default:
        return NamedKey::Other;
    }
}

// The modifier of "1;M" (xterm: M - 1 holds Shift 1, Alt 2, Ctrl 4), or -1.
int modifierOf(const std::string& parameters)
{
    if (parameters.size() < 3 || parameters.size() > 4 || parameters.compare(0, 2, "1;") != 0)
        return -1;
    int value = 0;
    for (size_t i = 2; i < parameters.size(); ++i) {
        if (parameters[i] < '0' || parameters[i] > '9')
            return -1;
        value = value * 10 + (parameters[i] - '0');
    }
    return value >= 1 ? value - 1 : -1;
}

// "ESC [ N ~" and "ESC [ N ; M ~": Home is 1 (7 on rxvt), End 4 (8), Delete 3.
NamedKey tildeName(const std::string& parameters)
{
    std::string number = parameters.substr(0, parameters.find(';'));
    if (number == "1" || number == "7")
        return NamedKey::Home;
    if (number == "4" || number == "8")
        return NamedKey::End;
    if (number == "3")
        return NamedKey::Delete;
    return NamedKey::Other;
}

// "ESC [ parameters final".
NamedKey csiName(const std::string& parameters, unsigned char final)
{
    if (final == '~')
        return tildeName(parameters);
    if (parameters.empty())
        return plainName(final);
    int modifier = modifierOf(parameters);
    if (modifier < 0)
        return NamedKey::Other;
    bool word = (modifier & 6) != 0; // Alt or Ctrl
    switch (final) {
    case 'C':
        return word ? NamedKey::WordRight : NamedKey::Right;
    case 'D':
        return word ? NamedKey::WordLeft : NamedKey::Left;
    case 'H':
    case 'F':
        return plainName(final);
    default:
        // Up and Down with a modifier are keys of their own.
        return NamedKey::Other;
    }
}

} // namespace

void KeyDecoder::feed(const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes_.push_back(static_cast<unsigned char>(bytes[i]));
}

long KeyDecoder::escapeLength() const
{
    // bytes_[0] is ESC.
    if (bytes_.size() < 2)
        return -1;
    unsigned char introducer = bytes_[1];
    if (introducer == 'O')
        return bytes_.size() < 3 ? -1 : 3;
    if (introducer == 'b' || introducer == 'f' || introducer == Delete || introducer == KeyBackspace)
        return 2;
    if (introducer != '[')
        return 0;
    // CSI: parameter and intermediate bytes up to a final byte 0x40..0x7E.
    for (size_t i = 2; i < bytes_.size(); ++i) {
        unsigned char c = bytes_[i];
        if (c >= 0x40 && c <= 0x7E)
            return static_cast<long>(i + 1);
        if (c < 0x20 || c > 0x3F)
            return static_cast<long>(i); // malformed: end the sequence before it
    }
    return -1;
}

Key KeyDecoder::escapeKey(long length) const
{
    Key key { KeyKind::NoCharacter, 0, NamedKey::Other };
    unsigned char introducer = length >= 2 ? bytes_[1] : 0;
    unsigned char final = bytes_[static_cast<size_t>(length) - 1];
    if (length == 2 && introducer != 'O' && introducer != '[') {
        key.kind = KeyKind::EscapedByte;
        key.code = (introducer == Delete || introducer == KeyBackspace) ? KeyBackspace : introducer;
    } else if (introducer == 'O' && length == 3) {
        // rxvt sends Ctrl-Left and Ctrl-Right as "ESC O d" and "ESC O c".
        key.name = final == 'd' ? NamedKey::WordLeft : final == 'c' ? NamedKey::WordRight : plainName(final);
    } else if (introducer == '[' && length >= 3) {
        std::string parameters(bytes_.begin() + 2, bytes_.begin() + length - 1);
        key.name = csiName(parameters, final);
    }
    return key;
}

Key KeyDecoder::next(bool inputComplete)
{
    while (!bytes_.empty()) {
        unsigned char c = bytes_.front();
        bool afterCarriageReturn = lastWasCarriageReturn_;
        lastWasCarriageReturn_ = (c == '\r');

        if (c == 27) {
            long length = escapeLength();
            if (length < 0 && !inputComplete) {
                lastWasCarriageReturn_ = afterCarriageReturn;
                return Key {};
            }
            if (length < 0)
                length = static_cast<long>(bytes_.size()) > 1 ? static_cast<long>(bytes_.size()) : 0;
            if (length == 0) {
                bytes_.pop_front();
                return Key { KeyKind::Byte, KeyEscape };
            }
            Key key = escapeKey(length);
            bytes_.erase(bytes_.begin(), bytes_.begin() + length);
            return key;
        }

        bytes_.pop_front();
        if (c == '\n') {
            // CR LF from a pipe or a file is one Enter, not two.
            if (afterCarriageReturn)
                continue;
            return Key { KeyKind::Byte, KeyEnter };
        }
        if (c == Delete || c == KeyBackspace)
            return Key { KeyKind::Byte, KeyBackspace };
        return Key { KeyKind::Byte, c };
    }
    return Key {};
}

} // namespace platform
