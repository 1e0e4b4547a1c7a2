// URL splitting on arbitrary text, under both builds' rules: every part is
// taken, and the parts stay within the URL they came from.
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/Url.h"

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void split(const std::string& url, const UrlRules& rules)
{
    const std::string host = urlHost(url, rules);
    const std::string path = urlPath(url, rules);
    urlPort(url, rules);
    const std::string target = urlRequestTarget(url, rules);
    if (host.size() > url.size() || path.size() > url.size() || target.size() > url.size())
        fail("a part is longer than the URL");
    if (url.find(path) == std::string::npos)
        fail("the path is not a piece of the URL");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    urlIsSecure(url);
    if (upToNul(url).size() > url.size())
        fail("the text grows at its zero byte");
    split(url, pluginUrlRules);
    split(url, consoleUrlRules);
    return 0;
}
