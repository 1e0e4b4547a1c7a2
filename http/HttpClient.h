#pragma once
// A minimal HTTP/1.1 client for scripts: one request per connection with
// "Connection: close", over TLS for "https://" URLs, read until the body is
// complete by its framing, the server closes or the read limit passes; head
// stripped, chunks decoded, body handed back as bytes. Nothing throws and
// nothing is reported: every failure is an empty or partial text.
//
// The console program and the HTTP plug-in read URLs differently: each
// passes its UrlRules (see http/Url.h).

#include "http/HttpResponse.h"
#include "http/Url.h"

#include <cstddef>
#include <string>

constexpr unsigned HttpReadLimitMs = 10000;

std::string base64Encode(const unsigned char* bytes, size_t count);

// One request as it goes out: where to, over TLS or not, its bytes, and
// how the head of its response ends.
struct HttpRequest {
    std::string host;
    int port = 0;
    bool secure = false;
    std::string text;
    HeadEnd headEnd = HeadEnd::CrlfOrLf;
};

// The requests httpGetUrl and httpPostForm send, for an owner that runs
// them without waiting (HttpExchange).
HttpRequest httpGetUrlRequest(const std::string& url, const UrlRules& rules);
HttpRequest httpPostFormRequest(const std::string& url, const std::string& data, const UrlRules& rules);

// Every exchange ends within its time limit as a whole: the look-up, the
// connect, a TLS handshake, sending the request and reading the response
// together take at most readLimitMs.

// Sends the request on a new plain connection and collects everything
// received, up to HttpResponseLimit, until the server closes or the time
// limit passes.
std::string httpExchange(const std::string& host, int port, const std::string& request,
    unsigned readLimitMs = HttpReadLimitMs);

// Always plain HTTP. Basic authorisation is sent only when user and
// password are both non-empty.
std::string httpGetRequest(const std::string& host, int port, const std::string& target,
    const std::string& user, const std::string& password, unsigned readLimitMs = HttpReadLimitMs);
std::string httpGetUrl(const std::string& url, const UrlRules& rules, unsigned readLimitMs = HttpReadLimitMs);
// data goes out exactly as given: callers escape it themselves.
std::string httpPostForm(const std::string& url, const std::string& data,
    const UrlRules& rules, unsigned readLimitMs = HttpReadLimitMs);
