/*
 * Cuts URLs into host, port and request target by position, without checking that they are well
 * formed. The host, port and path readers first cut the text at its first zero byte, then share
 * findPositions, so they agree on where the authority lies under the same rules.
 */
#include "http/Url.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace {

struct UrlPositions {
    size_t start;
    size_t authorityEnd;
    size_t colon; // npos when the URL has no port
};

UrlPositions findPositions(const std::string& url, const UrlRules& rules)
{
    const std::string mark = rules.authorityMark;
    const size_t found = url.find(mark);
    UrlPositions at {};
    at.start = found == std::string::npos ? 0 : found + mark.size();
    const size_t slash = url.find('/', at.start);
    at.authorityEnd = slash == std::string::npos ? url.size() : slash;
    const size_t colon = url.find(':', at.start);
    // A colon after the first slash belongs to the path. A missing colon is npos, which is never
    // below authorityEnd, so it also ends as npos.
    at.colon = colon < at.authorityEnd ? colon : std::string::npos;
    return at;
}

// atoi's reading (white space, sign, decimal digits) without its undefined
// overflow: out-of-range values clamp to the int limits.
int decimalPrefix(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at each digit keeps the next multiplication within int64_t however long the
        // text is. The cap is one above INT_MAX so that a negated value can still reach INT_MIN.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

} // namespace

std::string upToNul(const std::string& text)
{
    return text.substr(0, text.find('\0'));
}

bool urlIsSecure(const std::string& url)
{
    static const char scheme[] = "https://";
    const size_t length = sizeof scheme - 1;
    if (url.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    }
    return true;
}

std::string urlHost(const std::string& url, const UrlRules& rules)
{
    const std::string text = upToNul(url);
    const UrlPositions at = findPositions(text, rules);
    const size_t end = at.colon != std::string::npos ? at.colon : at.authorityEnd;
    return text.substr(at.start, end - at.start);
}

int urlPort(const std::string& url, const UrlRules& rules)
{
    const std::string text = upToNul(url);
    const UrlPositions at = findPositions(text, rules);
    const int defaultPort = urlIsSecure(text) ? HttpsDefaultPort : HttpDefaultPort;
    if (at.colon == std::string::npos)
        return defaultPort;
    const int port = decimalPrefix(text.substr(at.colon + 1, at.authorityEnd - at.colon - 1));
    // Text without leading digits also converts to 0, so "host:" and "host:abc" take the default
    // port under this rule; otherwise 0 is returned.
    if (port == 0 && rules.zeroPortIsDefault)
        return defaultPort;
    return port;
}

std::string urlPath(const std::string& url, const UrlRules& rules)
{
    const std::string text = upToNul(url);
    const UrlPositions at = findPositions(text, rules);
    if (at.authorityEnd == text.size())
        return text;
    return text.substr(at.authorityEnd);
}

std::string urlRequestTarget(const std::string& url, const UrlRules& rules)
{
    return rules.targetIsWholeUrl ? upToNul(url) : urlPath(url, rules);
}
