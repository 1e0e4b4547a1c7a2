#pragma once
// Which part of the input line its row shows. The row holds one column less
// than the terminal's width, so that writing never wraps the cursor. A line
// that fits is shown whole; a longer one scrolls sideways: the row shows a
// stretch of it around the cursor, with "(...)" standing for each part cut
// off, and the stretch moves only when the cursor comes within a margin of
// its edges, so that the characters around the cursor stay in view. The
// prompt stays in front unless it takes more than half the row; then it
// scrolls with the input. Columns are those of TextColumns.h.

#include "client/TextColumns.h"

#include <cstddef>
#include <string>
#include <vector>

struct InputRow {
    std::string text;
    // Where the cursor stands, counted from the row's first column.
    size_t cursorColumn = 0;
};

class InputView {
public:
    // The row for prompt and shown (the input as it is shown) with the
    // cursor at byte offset cursor of shown, in a terminal of width
    // columns. The stretch shown is kept for the next call.
    InputRow layout(const std::string& prompt, const std::string& shown, size_t cursor, size_t width);

    // Room for the characters of a line and the columns before each, kept
    // between calls so that a long line is not allocated anew per key.
    struct Scratch {
        std::vector<CharacterSpan> spans;
        std::vector<size_t> before;
    };

private:
    // Index of the first character of the scrolled text in view.
    size_t first_ = 0;
    Scratch scratch_;
};
