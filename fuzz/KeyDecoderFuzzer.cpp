// The terminal key decoder on arbitrary bytes, fed in the pieces the first
// byte chooses (see InputPieces.h), keys taken after each piece and the
// rest taken as complete at the end. Every key consumes at least one byte,
// so more keys than bytes means the decoder hands out keys from nothing.
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputPieces.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/KeyDecoder.h"

namespace {

size_t takeKeys(platform::KeyDecoder& decoder, bool inputComplete, size_t budget)
{
    size_t keys = 0;
    while (decoder.next(inputComplete).kind != platform::KeyKind::None) {
        if (++keys > budget) {
            std::fprintf(stderr, "more keys than bytes\n");
            std::abort();
        }
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::KeyDecoder decoder;
    InputPieces pieces(data, size);
    std::string piece;
    size_t fed = 0;
    size_t keys = 0;
    while (pieces.next(piece)) {
        decoder.feed(piece.data(), piece.size());
        fed += piece.size();
        keys += takeKeys(decoder, false, fed - keys);
    }
    takeKeys(decoder, true, fed - keys);
    if (decoder.hasPending()) {
        std::fprintf(stderr, "bytes left after the input was complete\n");
        std::abort();
    }
    return 0;
}
