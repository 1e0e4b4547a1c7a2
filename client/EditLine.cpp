/*
 * Turns one decoded key at a time into a new cursor offset or a change of the text. apply picks a
 * handler by the kind of key, and the handler finds its target offset with the const helpers, then
 * moves the cursor there or passes the range to erase. Offsets count bytes, not characters. insert
 * and erase place the cursor anew afterwards, since bytes that become neighbours may form one
 * character.
 */
#include "client/EditLine.h"

#include "client/TextColumns.h"

namespace {

constexpr unsigned char CtrlA = 1;
constexpr unsigned char CtrlE = 5;
constexpr unsigned char CtrlK = 11;
constexpr unsigned char CtrlU = 21;
constexpr unsigned char CtrlW = 23;

bool isSpace(char c) { return c == ' ' || c == '\t'; }

} // namespace

void EditLine::set(std::string text)
{
    text_ = std::move(text);
    cursor_ = text_.size();
}

std::string EditLine::take()
{
    std::string text;
    // Swapping with a fresh string leaves text_ surely empty, which a move alone would not
    // promise.
    text.swap(text_);
    cursor_ = 0;
    return text;
}

void EditLine::replaceBeforeCursor(const std::string& head)
{
    text_.replace(0, cursor_, head);
    cursor_ = head.size();
}

bool EditLine::apply(const platform::Key& key)
{
    switch (key.kind) {
    case platform::KeyKind::None:
        return false;
    case platform::KeyKind::NoCharacter:
        return applyNamed(key.name);
    case platform::KeyKind::EscapedByte:
        return applyEscaped(key.code);
    case platform::KeyKind::Byte:
        break;
    }
    // Tested before the insertion below, which takes every byte applyControl does not know, a Tab
    // included.
    if (key.code == platform::KeyEnter || key.code == platform::KeyEscape)
        return false;
    if (!applyControl(key.code))
        insert(key.code);
    return true;
}

bool EditLine::applyControl(unsigned char code)
{
    switch (code) {
    case platform::KeyBackspace:
        deleteBefore();
        return true;
    case CtrlA:
        cursor_ = 0;
        return true;
    case CtrlE:
        cursor_ = text_.size();
        return true;
    case CtrlK:
        erase(cursor_, text_.size());
        return true;
    case CtrlU:
        erase(0, cursor_);
        return true;
    case CtrlW:
        erase(previousWordStart(cursor_), cursor_);
        return true;
    default:
        return false;
    }
}

bool EditLine::applyNamed(platform::NamedKey name)
{
    switch (name) {
    case platform::NamedKey::Left:
        cursor_ = previousCharacter(cursor_);
        return true;
    case platform::NamedKey::Right:
        cursor_ = nextCharacter(cursor_);
        return true;
    case platform::NamedKey::Home:
        cursor_ = 0;
        return true;
    case platform::NamedKey::End:
        cursor_ = text_.size();
        return true;
    case platform::NamedKey::Delete:
        erase(cursor_, nextCharacter(cursor_));
        return true;
    case platform::NamedKey::WordLeft:
        cursor_ = previousWordStart(cursor_);
        return true;
    case platform::NamedKey::WordRight:
        cursor_ = nextWordEnd(cursor_);
        return true;
    default:
        return false;
    }
}

bool EditLine::applyEscaped(unsigned char code)
{
    switch (code) {
    case 'b':
        cursor_ = previousWordStart(cursor_);
        return true;
    case 'f':
        cursor_ = nextWordEnd(cursor_);
        return true;
    case platform::KeyBackspace:
        erase(previousWordStart(cursor_), cursor_);
        return true;
    default:
        // An Alt key without a meaning here is refused, so its byte is not inserted.
        return false;
    }
}

void EditLine::insert(unsigned char byte)
{
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(cursor_), static_cast<char>(byte));
    ++cursor_;
    // A byte that completes a character with the bytes around it leaves the
    // cursor after that character.
    size_t start = startOfCharacterAround(cursor_);
    // With C3 inserted before a lone A9 the cursor is at 1, inside the new character; its start is
    // 0 and its length 2, so the cursor goes to 2.
    if (start != cursor_)
        cursor_ = start + characterLength(text_, start);
}

void EditLine::deleteBefore() { erase(previousCharacter(cursor_), cursor_); }

size_t EditLine::previousCharacter(size_t at) const
{
    // As lastCharacterLength on the text before at, without copying it.
    for (size_t length = 2; length <= 4 && length <= at; ++length) {
        // Only a sequence ending exactly at the offset counts; otherwise the step is one byte, so
        // a stray byte is deleted by itself.
        if (characterLength(text_, at - length) == length)
            return at - length;
    }
    return at > 0 ? at - 1 : 0;
}

size_t EditLine::nextCharacter(size_t at) const
{
    return at < text_.size() ? at + characterLength(text_, at) : at;
}

// Skips blanks, then the word: from 6 in "ab cd " it goes to 5, then 3. Testing single bytes is
// enough, as no byte of a longer UTF-8 character equals space or tab.
size_t EditLine::previousWordStart(size_t at) const
{
    while (at > 0 && isSpace(text_[at - 1]))
        --at;
    while (at > 0 && !isSpace(text_[at - 1]))
        --at;
    return at;
}

size_t EditLine::nextWordEnd(size_t at) const
{
    while (at < text_.size() && isSpace(text_[at]))
        ++at;
    while (at < text_.size() && !isSpace(text_[at]))
        ++at;
    return at;
}

// Needs from <= to <= the text's size: the unsigned difference would wrap otherwise. Removing x
// from C3 x A9 leaves from at 1, inside a character, so the cursor becomes 0.
void EditLine::erase(size_t from, size_t to)
{
    text_.erase(from, to - from);
    // The bytes on either side may now make one character: the cursor goes
    // before it.
    cursor_ = startOfCharacterAround(from);
}

size_t EditLine::startOfCharacterAround(size_t at) const
{
    // A whole sequence always starts a character, as no sequence holds a
    // lead byte but its first; the longest is 4 bytes.
    for (size_t start = at >= 3 ? at - 3 : 0; start < at; ++start) {
        // Strictly greater: a character that ends right at the offset does not contain it.
        if (start + characterLength(text_, start) > at)
            return start;
    }
    return at;
}
