#include "http/HttpClient.h"

#include "common/StringUtil.h"
#include "net/TcpLink.h"
#include "platform/Clock.h"
#include "platform/Wait.h"

#include <string_view>
#include <climits>
#include <cstdint>

namespace {

// A read loop without the fixed per-pass sleep could otherwise collect
// gigabytes from a fast, hostile server within the read limit; this is the
// most that one 4096-byte read per millisecond could ever have gathered.
constexpr size_t ResponseLimit = size_t(4096) * HttpReadLimitMs;

// Enough for the small replies scripts mostly fetch, without regrowing.
constexpr size_t InitialResponseCapacity = 64 * 1024;

void collectResponse(TcpLink& link, std::string& response, unsigned readLimitMs)
{
    const uint32_t t0 = platform::tickCount();
    response.reserve(InitialResponseCapacity);
    for (;;) {
        link.receive();
        const size_t before = response.size();
        response += link.takeReceived();
        const bool gotData = response.size() > before;
        if (response.size() >= ResponseLimit) {
            response.resize(ResponseLimit);
            return;
        }
        if (!link.isConnected())
            return;
        const uint32_t elapsed = platform::tickCount() - t0;
        if (elapsed > readLimitMs)
            return;
        // While data flows the next pass reads at once. Otherwise wait until
        // data arrives, the peer hangs up or the limit passes, instead of
        // sleeping a fixed millisecond per pass; one past the time left, so
        // that a wait that runs out ends the loop.
        if (gotData)
            continue;
        const uint64_t left = uint64_t(readLimitMs) - elapsed + 1;
        platform::waitForReadable({ link.descriptor() }, left > INT_MAX ? INT_MAX : int(left));
    }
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
    TcpLink link(upToNul(host).c_str(), port);
    link.send(request.c_str());
    std::string response;
    collectResponse(link, response, readLimitMs);
    return response;
}

std::string stripGetHead(std::string response)
{
    // The first "\r\n\r\n" wins unless a "\n\n" comes before it, so the
    // bare form is looked for only in front of it, not through the body.
    const size_t crlf = response.find("\r\n\r\n");
    const size_t lfEnd = crlf == std::string::npos ? std::string::npos : crlf + 1;
    const size_t lf = std::string_view(response).substr(0, lfEnd).find("\n\n");
    if (lf != std::string::npos)
        response.erase(0, lf + 2);
    else if (crlf != std::string::npos)
        response.erase(0, crlf + 4);
    return response;
}

std::string stripPostHead(std::string response)
{
    const size_t crlf = response.find("\r\n\r\n");
    if (crlf != std::string::npos)
        response.erase(0, crlf + 4);
    return response;
}

std::string httpGetRequest(const std::string& host, int port, const std::string& target,
    const std::string& user, const std::string& password, unsigned readLimitMs)
{
    const std::string hostText = upToNul(host);
    std::string request = formatString("GET %s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close",
        upToNul(target).c_str(), hostText.c_str(), port);
    if (!user.empty() && !password.empty()) {
        const std::string credentials = user + ":" + password;
        request += "\r\nAuthorization: Basic ";
        request += base64Encode(reinterpret_cast<const unsigned char*>(credentials.data()), credentials.size());
    }
    request += "\r\n\r\n";
    return stripGetHead(httpExchange(hostText, port, request, readLimitMs));
}

std::string httpGetUrl(const std::string& url, const UrlRules& rules)
{
    return httpGetRequest(urlHost(url, rules), urlPort(url, rules), urlRequestTarget(url, rules), "", "");
}

std::string httpPostForm(const std::string& url, const std::string& data, const UrlRules& rules)
{
    const std::string host = urlHost(url, rules);
    const std::string body = upToNul(data);
    std::string request = "POST " + urlPath(url, rules) + " HTTP/1.1\r\n";
    request += "Host: " + host + "\r\n";
    request += "Accept: */*\r\n";
    request += "Connection: close\r\n";
    request += "Content-Type: application/x-www-form-urlencoded\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    request += body;
    return stripPostHead(httpExchange(host, urlPort(url, rules), request));
}
