#pragma once
// Turns the bytes a terminal sends into the keys the input line knows:
// Backspace (8), Enter (13), Escape (27), a key without a character (arrows,
// function keys: a whole escape sequence), Escape followed by a byte that
// Alt gives a meaning (Alt-B, Alt-F, Alt-Backspace), or any other byte as
// itself.

#include <cstddef>
#include <deque>

namespace platform {

enum class KeyKind {
    None,        // no key is waiting
    Byte,        // a key with a character; code holds it
    NoCharacter, // a key without a character, consumed whole
    // Escape then the byte in code (b, f or Backspace), as a terminal sends
    // Alt with that key; a reader that gives Alt no meaning takes it as an
    // Escape followed by the byte.
    EscapedByte,
};

// Which key without a character it was, where the input line cares.
enum class NamedKey {
    Other,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Delete,
    // Ctrl or Alt with Left or Right.
    WordLeft,
    WordRight,
};

struct Key {
    KeyKind kind = KeyKind::None;
    unsigned char code = 0;
    NamedKey name = NamedKey::Other; // for NoCharacter
};

constexpr unsigned char KeyBackspace = 8;
constexpr unsigned char KeyEnter = 13;
constexpr unsigned char KeyEscape = 27;

class KeyDecoder {
public:
    void feed(const char* bytes, size_t count);

    // The next complete key, or None. With inputComplete set, a sequence cut
    // off at the end of the bytes is taken as it stands: a lone ESC is
    // Escape, a partial sequence a key without a character.
    Key next(bool inputComplete);

    // True while next() could still hand out a key without further bytes.
    bool hasPending() const { return !bytes_.empty(); }

private:
    // Length of the escape sequence at the front, 0 when it is a lone ESC,
    // or -1 when more bytes are needed to tell.
    long escapeLength() const;
    // The key the escape sequence of length at the front stands for.
    Key escapeKey(long length) const;

    std::deque<unsigned char> bytes_;
    bool lastWasCarriageReturn_ = false;
};

} // namespace platform
