#pragma once
// Text from a hub, an HTTP server or a script on its way to a terminal or a
// log that ends up on one (`tail -f`): control characters would drive the
// terminal (retitle it, clear it, recolour it), so they are written out in
// caret notation as `cat -v` writes them instead.

#include <cstddef>
#include <string>

// The text with every control character in caret notation: C0 controls
// other than line feed and tab ("\x1b" gives "^[", "\a" gives "^G", NUL
// gives "^@"), DEL ("^?"), and the C1 controls U+0080 to U+009F of UTF-8 text
// ("\xc2\x9b" gives "M-^["). Other bytes, valid UTF-8 or not, stay.
std::string visibleText(const std::string& text);

// Whether text holds none of the characters visibleText rewrites.
bool isVisibleText(const std::string& text);

// One line as shown: at most most bytes of it, cut at a character's start,
// followed by the mark "(...)" when it was longer.
std::string cutShownLine(const std::string& line, size_t most);
