/*
 * Queues terminal bytes and cuts them into keys. feed() appends to bytes_, and next() takes one
 * key from the front, with escapeLength() finding where an escape sequence stops and nameOf()
 * picking out two arrows. An unfinished sequence stays queued until more bytes come or the caller
 * declares the input complete. lastWasCarriageReturn_ outlives each call, so a CR LF split between
 * two feeds is still one Enter.
 */
#include "platform/KeyDecoder.h"

namespace platform {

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
    if (introducer != '[')
        return 0;
    // CSI: parameter and intermediate bytes up to a final byte 0x40..0x7E.
    for (size_t i = 2; i < bytes_.size(); ++i) {
        unsigned char c = bytes_[i];
        if (c >= 0x40 && c <= 0x7E)
            return static_cast<long>(i + 1);
        // For ESC [ 1 CR this returns 3: the broken sequence is dropped and the CR still comes out
        // as Enter.
        if (c < 0x20 || c > 0x3F)
            return static_cast<long>(i); // malformed: end the sequence before it
    }
    return -1;
}

NamedKey KeyDecoder::nameOf(long length) const
{
    if (length != 3 || (bytes_[1] != '[' && bytes_[1] != 'O'))
        return NamedKey::Other;
    if (bytes_[2] == 'A')
        return NamedKey::Up;
    if (bytes_[2] == 'B')
        return NamedKey::Down;
    return NamedKey::Other;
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
                // No byte was consumed, so the flag goes back to its earlier value.
                lastWasCarriageReturn_ = afterCarriageReturn;
                return Key {};
            }
            // Cut off at the end, a lone ESC gives 0, while ESC [ 1 gives 3 and goes as one key.
            if (length < 0)
                length = static_cast<long>(bytes_.size()) > 1 ? static_cast<long>(bytes_.size()) : 0;
            // Only the ESC is taken; in ESC x, the x follows as a key of its own.
            if (length == 0) {
                bytes_.pop_front();
                return Key { KeyKind::Byte, KeyEscape };
            }
            NamedKey name = nameOf(length);
            bytes_.erase(bytes_.begin(), bytes_.begin() + length);
            return Key { KeyKind::NoCharacter, 0, name };
        }

        bytes_.pop_front();
        if (c == '\n') {
            // CR LF from a pipe or a file is one Enter, not two.
            if (afterCarriageReturn)
                continue;
            return Key { KeyKind::Byte, KeyEnter };
        }
        if (c == 127 || c == 8)
            return Key { KeyKind::Byte, KeyBackspace };
        return Key { KeyKind::Byte, c };
    }
    return Key {};
}

} // namespace platform
