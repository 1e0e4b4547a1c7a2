#pragma once
// Splitting a URL into host, port and request target. The console program
// and the HTTP plug-in read URLs differently, which is what UrlRules holds:
// each owner passes its own.

#include <string>

struct UrlRules {
    // The authority starts just after the first occurrence of this mark.
    const char* authorityMark;
    // GET sends the whole URL as the request target instead of its path.
    bool targetIsWholeUrl;
    // A port text that converts to 0 means the default port.
    bool zeroPortIsDefault;
};

constexpr UrlRules pluginUrlRules { "://", false, true };
constexpr UrlRules consoleUrlRules { "//", true, false };

constexpr int HttpDefaultPort = 80;
constexpr int HttpsDefaultPort = 443;

// Whether the URL starts with "https://", in any case: such a URL is
// fetched over TLS, and its default port is 443.
bool urlIsSecure(const std::string& url);

std::string urlHost(const std::string& url, const UrlRules& rules);
int urlPort(const std::string& url, const UrlRules& rules);
// The bytes from the first '/' after the authority start; the whole URL
// when there is none.
std::string urlPath(const std::string& url, const UrlRules& rules);
// What a GET by URL sends as its request target under the rules.
std::string urlRequestTarget(const std::string& url, const UrlRules& rules);

// URLs, hosts, targets and form data end at their first zero byte, as the
// C strings they are on the wire.
std::string upToNul(const std::string& text);
