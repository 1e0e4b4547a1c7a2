// The terminal key decoder on arbitrary bytes, fed in the pieces the first
// byte chooses (see InputPieces.h), keys taken after each piece and the
// rest taken as complete at the end. Every key consumes at least one byte,
// so more keys than bytes means the decoder hands out keys from nothing.
// Each key then edits a line as the input line does, and the line is laid
// out for a terminal of a width that changes with every key: the cursor
// must stay on a character's start within the line, and the row and its
// cursor within one column less than the width.
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputPieces.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/EditLine.h"
#include "client/InputView.h"
#include "client/TextColumns.h"
#include "platform/KeyDecoder.h"

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool onCharacterStart(const std::string& text, size_t at)
{
    size_t start = 0;
    while (start < at)
        start += characterLength(text, start);
    return start == at;
}

class Editing {
public:
    void take(const platform::Key& key)
    {
        line_.apply(key);
        if (line_.cursor() > line_.text().size() || !onCharacterStart(line_.text(), line_.cursor()))
            fail("the cursor left the start of a character");
        static const size_t widths[] = { 1, 2, 12, 21, 40, 80, 200 };
        size_t width = widths[keys_++ % (sizeof widths / sizeof widths[0])];
        InputRow row = view_.layout(": <nick> ", line_.text(), line_.cursor(), width);
        if (textColumns(row.text) > width - 1 || row.cursorColumn > width - 1)
            fail("the row passed its width");
    }

private:
    EditLine line_;
    InputView view_;
    size_t keys_ = 0;
};

size_t takeKeys(platform::KeyDecoder& decoder, Editing& editing, bool inputComplete, size_t budget)
{
    size_t keys = 0;
    for (platform::Key key = decoder.next(inputComplete); key.kind != platform::KeyKind::None;
         key = decoder.next(inputComplete)) {
        if (++keys > budget)
            fail("more keys than bytes");
        editing.take(key);
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::KeyDecoder decoder;
    Editing editing;
    InputPieces pieces(data, size);
    std::string piece;
    size_t fed = 0;
    size_t keys = 0;
    while (pieces.next(piece)) {
        decoder.feed(piece.data(), piece.size());
        fed += piece.size();
        keys += takeKeys(decoder, editing, false, fed - keys);
    }
    takeKeys(decoder, editing, true, fed - keys);
    if (decoder.hasPending())
        fail("bytes left after the input was complete");
    return 0;
}
