#include "http/HttpResponse.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// A chunk-size line is a few hex digits and perhaps an extension; a server
// that never ends one is cut off here.
constexpr size_t ChunkSizeLineLimit = 4096;
// Room set aside for a body before it comes: its Content-Length up to this,
// this much when its length is not known. Pages never written cost no
// memory, while growing a large body by doubling copies it and touches
// fresh pages at every step, which doubled the time of a 1 MiB chunked
// fetch. A body announced as longer is grown as it comes.
constexpr size_t BodyReserveLimit = size_t(1) << 20;

// Searching from `from` finds every blank line that does not start before
// it; callers pass a point no earlier than three bytes before new data.
size_t findHeadEndFrom(std::string_view bytes, size_t from, HeadEnd rule)
{
    const size_t crlf = bytes.find("\r\n\r\n", from);
    // The first "\r\n\r\n" wins unless a "\n\n" starts before it, so the
    // bare form is looked for only in front of it, not through the body.
    if (rule == HeadEnd::CrlfOrLf) {
        const size_t lfEnd = crlf == std::string_view::npos ? std::string_view::npos : crlf + 1;
        const size_t lf = bytes.substr(0, lfEnd).find("\n\n", from);
        if (lf != std::string_view::npos)
            return lf + 2;
    }
    return crlf == std::string_view::npos ? std::string::npos : crlf + 4;
}

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// Decimal digits only: a sign, a list or anything else is no length. Values
// past the response limit are all the same to the reader.
bool parseLength(std::string_view text, size_t& length)
{
    if (text.empty())
        return false;
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        length = std::min(length * 10 + size_t(c - '0'), HttpResponseLimit + 1);
    }
    return true;
}

struct BodyFraming {
    bool chunked = false;
    bool lengthKnown = false;
    size_t length = 0;
};

// The header fields that say how the body is framed. A Content-Length that
// does not parse, or two that disagree, count as none: the body then runs
// until the server closes, as it would without one.
BodyFraming readFraming(std::string_view head)
{
    BodyFraming framing;
    bool lengthBroken = false;
    size_t lineStart = head.find('\n'); // past the status line
    while (lineStart != std::string_view::npos) {
        ++lineStart;
        const size_t lineEnd = head.find('\n', lineStart);
        std::string_view line = head.substr(lineStart, lineEnd == std::string_view::npos ? head.npos : lineEnd - lineStart);
        lineStart = lineEnd;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameLetters(name, "Transfer-Encoding")) {
            // Chunked is always the last coding applied.
            const size_t comma = value.rfind(',');
            const std::string_view last = trimmed(comma == value.npos ? value : value.substr(comma + 1));
            framing.chunked = sameLetters(last, "chunked");
        } else if (sameLetters(name, "Content-Length")) {
            size_t length = 0;
            if (!parseLength(value, length) || (framing.lengthKnown && length != framing.length))
                lengthBroken = true;
            framing.lengthKnown = true;
            framing.length = length;
        }
    }
    if (lengthBroken)
        framing.lengthKnown = false;
    return framing;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// The size on a chunk-size line: hex digits, then nothing, white space or
// an extension after ';'. False for anything else or a size past the limit.
bool parseChunkSize(std::string_view line, size_t& size)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    size = 0;
    size_t i = 0;
    for (; i < line.size() && hexValue(line[i]) >= 0; ++i) {
        size = size * 16 + size_t(hexValue(line[i]));
        if (size > HttpResponseLimit)
            return false;
    }
    if (i == 0)
        return false;
    const std::string_view rest = trimmed(line.substr(i));
    return rest.empty() || rest.front() == ';';
}

} // namespace

HttpResponseReader::HttpResponseReader(HeadEnd rule) : rule_(rule) {}

void HttpResponseReader::take(const char* bytes, size_t count)
{
    if (complete_ || count == 0)
        return;
    count = std::min(count, HttpResponseLimit - total_);
    total_ += count;
    if (framing_ == Framing::Head)
        takeHead(bytes, count);
    else
        takeBody(bytes, count);
    if (total_ >= HttpResponseLimit)
        complete_ = true;
}

void HttpResponseReader::takeHead(const char* bytes, size_t count)
{
    const size_t before = head_.size();
    head_.append(bytes, count);
    const size_t end = findHeadEndFrom(head_, before < 3 ? 0 : before - 3, rule_);
    if (end == std::string::npos)
        return;
    // The blank line was not in the bytes before, so it ends in these; the
    // body part is handed on from them, not copied again.
    head_.resize(end);
    startBody(head_);
    head_.clear();
    head_.shrink_to_fit();
    takeBody(bytes + (end - before), count - (end - before));
}

// status-line := 'HTTP/' version ' ' 3*digit [ ' ' reason ]
static int readStatus(std::string_view head)
{
    const size_t space = head.find(' ');
    if (head.compare(0, 5, "HTTP/") != 0 || space == std::string_view::npos || head.size() < space + 4)
        return 0;
    int status = 0;
    for (size_t i = space + 1; i < space + 4; i++) {
        if (head[i] < '0' || head[i] > '9')
            return 0;
        status = status * 10 + (head[i] - '0');
    }
    return status;
}

void HttpResponseReader::startBody(const std::string& head)
{
    status_ = readStatus(head);
    const BodyFraming framing = readFraming(head);
    if (framing.chunked) {
        framing_ = Framing::Chunked;
    } else if (framing.lengthKnown) {
        framing_ = Framing::Length;
        length_ = framing.length;
        complete_ = length_ == 0;
    } else {
        framing_ = Framing::UntilClose;
    }
    body_.reserve(framing_ == Framing::Length ? std::min(length_, BodyReserveLimit) : BodyReserveLimit);
}

void HttpResponseReader::takeBody(const char* bytes, size_t count)
{
    switch (framing_) {
    case Framing::Head:
    case Framing::UntilClose:
        body_.append(bytes, count);
        break;
    case Framing::Length:
        body_.append(bytes, std::min(count, length_ - body_.size()));
        complete_ = body_.size() == length_;
        break;
    case Framing::Chunked:
        takeChunked(bytes, count);
        break;
    }
}

// A fault anywhere ends the body with what was decoded before it.
void HttpResponseReader::takeChunked(const char* bytes, size_t count)
{
    size_t i = 0;
    while (i < count && !complete_) {
        switch (chunkState_) {
        case ChunkState::SizeLine: {
            const void* newline = std::memchr(bytes + i, '\n', count - i);
            const size_t end = newline ? size_t(static_cast<const char*>(newline) - bytes) : count;
            if (sizeLine_.size() + (end - i) > ChunkSizeLineLimit) {
                complete_ = true;
                break;
            }
            sizeLine_.append(bytes + i, end - i);
            i = end;
            if (newline) {
                ++i;
                endChunkSizeLine();
            }
            break;
        }
        case ChunkState::Data: {
            const size_t piece = std::min(chunkLeft_, count - i);
            body_.append(bytes + i, piece);
            i += piece;
            chunkLeft_ -= piece;
            if (chunkLeft_ == 0)
                chunkState_ = ChunkState::DataCr;
            break;
        }
        case ChunkState::DataCr:
            // A bare line feed after the data is taken as well as CR LF.
            if (bytes[i] == '\r')
                chunkState_ = ChunkState::DataLf;
            else if (bytes[i] == '\n')
                chunkState_ = ChunkState::SizeLine;
            else
                complete_ = true;
            ++i;
            break;
        case ChunkState::DataLf:
            if (bytes[i] == '\n')
                chunkState_ = ChunkState::SizeLine;
            else
                complete_ = true;
            ++i;
            break;
        }
    }
}

void HttpResponseReader::endChunkSizeLine()
{
    size_t size = 0;
    // The last chunk (size 0) ends the body; its trailer fields are not
    // waited for.
    if (!parseChunkSize(sizeLine_, size) || size == 0) {
        complete_ = true;
        return;
    }
    sizeLine_.clear();
    chunkLeft_ = size;
    chunkState_ = ChunkState::Data;
}

std::string HttpResponseReader::result() const { return framing_ == Framing::Head ? std::string() : body_; }

std::string HttpResponseReader::takeResult()
{
    if (framing_ == Framing::Head)
        return std::string();
    return std::move(body_);
}

std::string readHttpResponse(const std::string& bytes, HeadEnd rule)
{
    HttpResponseReader reader(rule);
    reader.take(bytes.data(), bytes.size());
    return reader.result();
}
