#pragma once
// The line being typed and the cursor in it, edited by the keys of a
// terminal: moves by character and by word, deletion before, at and
// around the cursor, insertion at the cursor. Characters are those of
// TextColumns.h, so the cursor never stops inside a UTF-8 character.
// Words are runs of characters other than space and tab.

#include "platform/KeyDecoder.h"

#include <cstddef>
#include <string>

class EditLine {
public:
    const std::string& text() const { return text_; }
    // Byte offset of the cursor: the start of a character, or the end.
    size_t cursor() const { return cursor_; }

    // The text replaced, the cursor at its end.
    void set(std::string text);
    // The text, leaving the line empty.
    std::string take();
    std::string beforeCursor() const { return text_.substr(0, cursor_); }
    // The text before the cursor replaced, the cursor right after it.
    void replaceBeforeCursor(const std::string& head);

    // One key: true when it is an editing key or a byte to insert, even if
    // it changed nothing; false for Enter, Escape and keys without a
    // character that are not for editing (Up, Down, function keys), which
    // are the caller's.
    bool apply(const platform::Key& key);

    // The byte at the cursor; the cursor moves past it.
    void insert(unsigned char byte);
    // Backspace: the character before the cursor.
    void deleteBefore();

private:
    bool applyControl(unsigned char code);
    bool applyNamed(platform::NamedKey name);
    bool applyEscaped(unsigned char code);

    size_t previousCharacter(size_t at) const;
    size_t nextCharacter(size_t at) const;
    size_t previousWordStart(size_t at) const;
    size_t nextWordEnd(size_t at) const;
    // Removes the bytes from up to to; the cursor goes where they were.
    void erase(size_t from, size_t to);
    // The start of the character that at lies inside of, or at itself when
    // a character starts there.
    size_t startOfCharacterAround(size_t at) const;

    std::string text_;
    size_t cursor_ = 0;
};
