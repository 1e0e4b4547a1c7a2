#include "http/HttpClient.h"

#include "common/StringUtil.h"
#include "http/HttpResponse.h"
#include "net/TcpLink.h"
#include "net/TlsStream.h"
#include "platform/Clock.h"
#include "platform/Wait.h"

#include <algorithm>
#include <climits>
#include <cstdint>

static_assert(HttpResponseLimit == size_t(4096) * HttpReadLimitMs,
    "the response limit is what the read loop could gather at 4096 bytes a millisecond");

namespace {

// Enough for the small replies scripts mostly fetch, without regrowing.
constexpr size_t InitialResponseCapacity = 64 * 1024;
// One plain receive takes up to this much: a large body in 4096-byte reads
// would cost a system call for every 4 KiB.
constexpr size_t BulkReceive = 64 * 1024;

void receiveBulk(TcpLink& link) { link.receive(BulkReceive); }
// A TLS stream decrypts whole records, as many as have come, at each call.
void receiveBulk(TlsStream& stream) { stream.receive(); }

// The one time limit of an exchange: look-up, connect, handshake, request,
// head and body all end within limitMs of its start.
class Deadline {
public:
    explicit Deadline(unsigned limitMs) : start_(platform::tickCount()), limitMs_(limitMs) {}
    unsigned millisecondsLeft() const
    {
        const uint32_t elapsed = platform::tickCount() - start_;
        return elapsed >= limitMs_ ? 0 : limitMs_ - elapsed;
    }
    bool hasPassed() const { return millisecondsLeft() == 0; }
    // For poll(2) and the connect, which take an int.
    int waitMs() const { return int(std::min<unsigned>(millisecondsLeft(), INT_MAX)); }

private:
    uint32_t start_;
    unsigned limitMs_;
};

// The request, whole: a plain link keeps what the socket did not take, so
// wait for it to drain; a reader too slow for the deadline ends the link.
void sendWhole(TcpLink& link, const std::string& request, const Deadline& deadline)
{
    link.send(request.c_str());
    while (link.isConnected() && link.hasUnsent()) {
        if (deadline.hasPassed()) {
            link.close();
            return;
        }
        platform::waitForWritable(link.descriptor(), deadline.waitMs());
        link.flush();
    }
}

// A TLS stream sends whole records itself, within the time left.
void sendWhole(TlsStream& stream, const std::string& request, const Deadline& deadline)
{
    stream.setLimit(deadline.millisecondsLeft());
    stream.send(request.c_str());
}

// Reads from the stream (a TcpLink or a TlsStream) and hands every piece to
// keep until keep says it has enough, the server closes or the deadline
// passes.
template <class Stream, class Keep>
void collect(Stream& stream, const Deadline& deadline, Keep keep)
{
    std::string piece;
    for (;;) {
        receiveBulk(stream);
        stream.takeReceived(piece);
        if (!piece.empty() && !keep(piece))
            return;
        if (!stream.isConnected() || deadline.hasPassed())
            return;
        // While data flows the next pass reads at once. Otherwise wait until
        // data arrives, the peer hangs up or the deadline passes, instead of
        // sleeping a fixed millisecond per pass.
        if (!piece.empty())
            continue;
        platform::waitForReadable({ stream.descriptor() }, deadline.waitMs());
    }
}

template <class Stream>
std::string readResponse(Stream& stream, const std::string& request, HeadEnd rule, const Deadline& deadline)
{
    sendWhole(stream, request, deadline);
    HttpResponseReader reader(rule);
    collect(stream, deadline, [&reader](const std::string& piece) {
        reader.take(piece.data(), piece.size());
        return !reader.complete();
    });
    return reader.takeResult();
}

// The request on a new connection, the response read as far as its framing
// says (a TLS stream that fails its handshake is not connected, so nothing
// is sent and the result is empty).
std::string fetch(const HttpRequest& to, unsigned limitMs)
{
    const Deadline deadline(limitMs);
    if (to.secure) {
        TlsStream stream(to.host.c_str(), to.port, deadline.millisecondsLeft());
        return readResponse(stream, to.text, to.headEnd, deadline);
    }
    TcpLink link(to.host.c_str(), to.port, deadline.waitMs());
    return readResponse(link, to.text, to.headEnd, deadline);
}

HttpRequest getRequest(const std::string& host, int port, bool secure, const std::string& target,
    const std::string& user, const std::string& password)
{
    HttpRequest request { host, port, secure, std::string(), HeadEnd::CrlfOrLf };
    request.text = formatString("GET %s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close",
        upToNul(target).c_str(), host.c_str(), port);
    if (!user.empty() && !password.empty()) {
        const std::string credentials = user + ":" + password;
        request.text += "\r\nAuthorization: Basic ";
        request.text += base64Encode(reinterpret_cast<const unsigned char*>(credentials.data()), credentials.size());
    }
    request.text += "\r\n\r\n";
    return request;
}

} // namespace

std::string base64Encode(const unsigned char* bytes, size_t count)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((count + 2) / 3 * 4);
    for (size_t i = 0; i < count; i += 3) {
        const size_t left = count - i;
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (left > 1)
            group |= uint32_t(bytes[i + 1]) << 8;
        if (left > 2)
            group |= bytes[i + 2];
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? alphabet[group & 63] : '=';
    }
    return out;
}

std::string httpExchange(const std::string& host, int port, const std::string& request, unsigned readLimitMs)
{
    const Deadline deadline(readLimitMs);
    TcpLink link(upToNul(host).c_str(), port, deadline.waitMs());
    sendWhole(link, request, deadline);
    std::string response;
    response.reserve(InitialResponseCapacity);
    collect(link, deadline, [&response](const std::string& piece) {
        response.append(piece, 0, HttpResponseLimit - response.size());
        return response.size() < HttpResponseLimit;
    });
    return response;
}

std::string httpGetRequest(const std::string& host, int port, const std::string& target,
    const std::string& user, const std::string& password, unsigned readLimitMs)
{
    return fetch(getRequest(upToNul(host), port, false, target, user, password), readLimitMs);
}

HttpRequest httpGetUrlRequest(const std::string& url, const UrlRules& rules)
{
    return getRequest(urlHost(url, rules), urlPort(url, rules), urlIsSecure(url), urlRequestTarget(url, rules), "", "");
}

std::string httpGetUrl(const std::string& url, const UrlRules& rules, unsigned readLimitMs)
{
    return fetch(httpGetUrlRequest(url, rules), readLimitMs);
}

HttpRequest httpPostFormRequest(const std::string& url, const std::string& data, const UrlRules& rules)
{
    HttpRequest request { urlHost(url, rules), urlPort(url, rules), urlIsSecure(url), std::string(), HeadEnd::CrlfOnly };
    const std::string body = upToNul(data);
    request.text = "POST " + urlPath(url, rules) + " HTTP/1.1\r\n";
    request.text += "Host: " + request.host + "\r\n";
    request.text += "Accept: */*\r\n";
    request.text += "Connection: close\r\n";
    request.text += "Content-Type: application/x-www-form-urlencoded\r\n";
    request.text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request.text += "\r\n";
    request.text += body;
    return request;
}

std::string httpPostForm(const std::string& url, const std::string& data, const UrlRules& rules, unsigned readLimitMs)
{
    return fetch(httpPostFormRequest(url, data, rules), readLimitMs);
}
