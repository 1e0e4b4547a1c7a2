// Reading a response from its bytes: head end, Content-Length, chunked
// decoding and what hostile bytes give, whole and cut into pieces at every
// point.

#include "http/HttpResponse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ends after the status line; a row adds its fields and the blank line itself.
const std::string Ok = "HTTP/1.1 200 OK\r\n";
const std::string Chunked = Ok + "Transfer-Encoding: chunked\r\n\r\n";

struct Row {
    const char* name;
    std::string bytes;
    std::string result;
    // False where the body is taken until the connection closes, or where bytes are still missing.
    bool complete; // no further bytes are wanted
};

// A Content-Length that is negative, not a number or contradicted by a second one is ignored, and
// the body then runs until close. A bad chunk size instead ends the response at once and keeps the
// chunks before it: after "2\r\nab\r\n", a size of "zz" gives "ab", complete. Sizes are
// hexadecimal, so "A;x=y" announces 10 bytes and "b " 11. 2710001 is 40,960,001, one byte more
// than the limit.
const Row rows[] = {
    { "nothing", "", "", false },
    { "head never ends", Ok + "A: b\r\nhello", "", false },
    { "status line cut", "HTTP/1.1 2", "", false },
    { "no framing: until close", Ok + "\r\nhello", "hello", false },
    { "bare LF head end", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhiXX", "hi", true },
    { "Content-Length stops and cuts", Ok + "Content-Length: 5\r\n\r\nhelloEXTRA", "hello", true },
    { "Content-Length in any case, spaced", Ok + "content-LENGTH:   3 \r\n\r\nabcd", "abc", true },
    { "Content-Length not reached yet", Ok + "Content-Length: 9\r\n\r\nhello", "hello", false },
    { "Content-Length 0", Ok + "Content-Length: 0\r\n\r\n", "", true },
    { "negative Content-Length: until close", Ok + "Content-Length: -5\r\n\r\nhello", "hello", false },
    { "Content-Length with letters: until close", Ok + "Content-Length: 5x\r\n\r\nhello!", "hello!", false },
    { "two Content-Lengths that disagree: until close", Ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nabc",
        "abc", false },
    { "two equal Content-Lengths", Ok + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nabc", "ab", true },
    { "huge Content-Length", Ok + "Content-Length: 99999999999999999999999999\r\n\r\nabc", "abc", false },
    { "status line is no field", "Content-Length: 1\r\n\r\nabc", "abc", false },
    { "chunks decoded", Chunked + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world", true },
    { "chunk size in hex, either case, extension", Chunked + "A;x=y\r\n0123456789\r\nb \r\nabcdefghijk\r\n0\r\n",
        "0123456789abcdefghijk", true },
    { "bare LF chunk lines", Chunked + "3\nabc\n0\n\n", "abc", true },
    { "last chunk ends without waiting for trailers", Chunked + "1\r\nx\r\n0\r\nTrailer: t\r\n", "x", true },
    { "chunked wins over Content-Length", Ok + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
        "abc", true },
    { "chunked as the last coding", Ok + "Transfer-Encoding: gzip, Chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "ab", true },
    { "other coding: until close", Ok + "Transfer-Encoding: gzip\r\n\r\n2\r\nab", "2\r\nab", false },
    { "truncated chunk", Chunked + "5\r\nhel", "hel", false },
    { "truncated before last chunk", Chunked + "2\r\nab\r\n", "ab", false },
    { "size line without digits", Chunked + "2\r\nab\r\nzz\r\ncd\r\n", "ab", true },
    { "size line with junk after digits", Chunked + "2\r\nab\r\n2 x\r\ncd\r\n", "ab", true },
    { "chunk data longer than its size", Chunked + "2\r\nabc\r\n0\r\n\r\n", "ab", true },
    { "chunk size past the response limit", Chunked + "2\r\nab\r\nFFFFFFFFFFFFFFFFFFFFFFFF\r\nxyz", "ab", true },
    { "chunk size just past the response limit", Chunked + "2\r\nab\r\n2710001\r\nxyz", "ab", true },
    { "endless chunk-size line", Chunked + "1\r\na\r\n" + std::string(5000, '0'), "a", true },
};

} // namespace

TEST(HttpResponse, ReadsWholeResponses)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpResponseReader reader(HeadEnd::CrlfOrLf);
        reader.take(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(reader.result(), row.result);
        EXPECT_EQ(reader.complete(), row.complete);
        // The one-call form has to give the same result as the reader fed by hand.
        EXPECT_EQ(readHttpResponse(row.bytes, HeadEnd::CrlfOrLf), row.result);
    }
}

TEST(HttpResponse, PiecesGiveTheSameResultWhereverTheyAreCut)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Tries each cut in the first 200 bytes, then strides of 997, which keeps the row with
        // 5000 zeros quick. Cuts at 0 and near the end also hand the reader empty or tiny pieces,
        // which must change nothing by themselves.
        for (size_t cut = 0; cut <= row.bytes.size(); cut += cut < 200 ? 1 : 997) {
            HttpResponseReader reader(HeadEnd::CrlfOrLf);
            reader.take(row.bytes.data(), cut);
            reader.take(row.bytes.data() + cut, row.bytes.size() - cut);
            ASSERT_EQ(reader.result(), row.result) << "cut at " << cut;
            ASSERT_EQ(reader.complete(), row.complete) << "cut at " << cut;
        }
        HttpResponseReader byteByByte(HeadEnd::CrlfOrLf);
        // Bytes still come in after the response is complete, such as the XX after "hi", and must
        // be ignored.
        for (char c : row.bytes)
            byteByByte.take(&c, 1);
        EXPECT_EQ(byteByByte.result(), row.result);
    }
}

// The head end passed in changes only where the body starts; Content-Length is obeyed in both
// modes, as the last line shows. With bare LFs alone, CrlfOnly finds no head end and gives
// nothing.
TEST(HttpResponse, PostKnowsOnlyTheCrLfHeadEnd)
{
    const std::string bare = "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi";
    EXPECT_EQ(readHttpResponse(bare, HeadEnd::CrlfOnly), "");
    EXPECT_EQ(readHttpResponse("H\n\nx\r\n\r\ny", HeadEnd::CrlfOnly), "y");
    EXPECT_EQ(readHttpResponse("H\n\nx\r\n\r\ny", HeadEnd::CrlfOrLf), "x\r\n\r\ny");
    EXPECT_EQ(readHttpResponse(Ok + "Content-Length: 2\r\n\r\nhiX", HeadEnd::CrlfOnly), "hi");
}

TEST(HttpResponse, NeverTakesMoreThanTheLimit)
{
    // A head that never ends gives nothing, once the limit ends it;
    // otherwise the body is what the limit leaves after the head.
    const struct {
        const char* name;
        std::string head;
    } cases[] = {
        { "head that never ends", "" },
        { "body until close", Ok + "\r\n" },
        { "huge Content-Length", Ok + "Content-Length: 999999999999\r\n\r\n" },
    };
    // Contains no line end, so the case with an empty head never gets past its first line.
    const std::string piece(1 << 20, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponseReader reader(HeadEnd::CrlfOrLf);
        reader.take(c.head.data(), c.head.size());
        // The bound lets at most one piece go past the limit, so a reader that failed to stop
        // would fail the check below instead of looping for ever.
        for (size_t sent = 0; sent < HttpResponseLimit + piece.size() && !reader.complete(); sent += piece.size())
            reader.take(piece.data(), piece.size());
        EXPECT_TRUE(reader.complete());
        // The head counts towards the limit: with the 19 bytes of "HTTP/1.1 200 OK\r\n\r\n", the
        // body is 19 bytes short of it.
        EXPECT_EQ(reader.result().size(), c.head.empty() ? 0 : HttpResponseLimit - c.head.size());
    }
}
