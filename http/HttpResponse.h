#pragma once
// Reading an HTTP response from its bytes, with no socket: where the head
// ends, how long the body is (Content-Length, or chunks to decode) and so
// when reading can stop, and what the caller gets. Every byte comes from a
// server and is hostile: whatever arrives, memory stays bounded by
// HttpResponseLimit and a fault ends the body where it was met.

#include <cstddef>
#include <string>

// The most bytes one response may bring (about 40 MB): what a read loop of
// one 4096-byte read per millisecond could gather within the 10-second read
// limit, the pace the client once read at.
constexpr size_t HttpResponseLimit = size_t(4096) * 10000;

enum class HeadEnd {
    // The first "\r\n\r\n" or "\n\n", whichever comes first.
    CrlfOrLf,
    // The first "\r\n\r\n" only.
    CrlfOnly,
};

// Takes a response piece by piece as it arrives.
class HttpResponseReader {
public:
    explicit HttpResponseReader(HeadEnd rule);

    // Takes the next bytes received. Bytes after the end of the body, past
    // a fault or past HttpResponseLimit are ignored.
    void take(const char* bytes, size_t count);
    // True once nothing more is needed: the body reached its Content-Length
    // or its last chunk, a chunk stream was malformed, or the limit was hit.
    bool complete() const { return complete_; }
    // The status code of the head once it has ended (200, 404, ...); 0
    // before, or for a status line that names none.
    int status() const { return status_; }
    bool headEnded() const { return framing_ != Framing::Head; }
    // What the caller gets, as it stands now: the body, decoded when it
    // came in chunks, cut at its Content-Length; empty when nothing came or
    // the head never ended (a status line is no body).
    std::string result() const;
    // The same, moved out: the reader is left empty.
    std::string takeResult();

private:
    enum class Framing { Head, UntilClose, Length, Chunked };
    enum class ChunkState { SizeLine, Data, DataCr, DataLf };

    void takeHead(const char* bytes, size_t count);
    void startBody(const std::string& head);
    void takeBody(const char* bytes, size_t count);
    void takeChunked(const char* bytes, size_t count);
    void endChunkSizeLine();

    HeadEnd rule_;
    Framing framing_ = Framing::Head;
    bool complete_ = false;
    int status_ = 0;
    size_t total_ = 0;
    // The bytes so far while the head has not ended.
    std::string head_;
    std::string body_;
    size_t length_ = 0;
    ChunkState chunkState_ = ChunkState::SizeLine;
    std::string sizeLine_;
    size_t chunkLeft_ = 0;
};

// The result for a whole response at once: what a reader gives after
// taking all of bytes.
std::string readHttpResponse(const std::string& bytes, HeadEnd rule);
