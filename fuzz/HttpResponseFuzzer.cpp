// HTTP response reading on arbitrary bytes from a server, under both head
// rules: taken in the pieces the first byte chooses (see InputPieces.h),
// the result must be what the whole response at once gives, and never more
// than the response limit.
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputPieces.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/HttpResponse.h"

namespace {

void check(const uint8_t* data, size_t size, HeadEnd rule)
{
    InputPieces pieces(data, size);
    HttpResponseReader reader(rule);
    std::string piece;
    while (pieces.next(piece))
        reader.take(piece.data(), piece.size());
    const std::string pieceByPiece = reader.result();
    if (pieceByPiece != readHttpResponse(pieces.whole(), rule)) {
        std::fprintf(stderr, "the cut changes the result\n");
        std::abort();
    }
    if (pieceByPiece.size() > HttpResponseLimit) {
        std::fprintf(stderr, "the result passes the limit\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(data, size, HeadEnd::CrlfOrLf);
    check(data, size, HeadEnd::CrlfOnly);
    return 0;
}
