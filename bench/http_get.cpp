// Fetches one URL a number of times with the client's GET and prints how
// long each fetch took and how many body bytes it brought, so that the
// benchmark driver can set the client against another HTTP client on the
// same server.
//
// Usage: http_get [--console] URL [COUNT]
// (--console: the console program's URL rules, else the plug-in's)

#include "http/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double fetchMilliseconds(const std::string& url, const UrlRules& rules, size_t& bodyBytes)
{
    const auto start = std::chrono::steady_clock::now();
    bodyBytes = httpGetUrl(url, rules).size();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const bool console = argc > 1 && std::string(argv[1]) == "--console";
    const UrlRules& rules = console ? consoleUrlRules : pluginUrlRules;
    argv += console;
    argc -= console;
    if (argc < 2) {
        std::fprintf(stderr, "usage: http_get [--console] URL [COUNT]\n");
        return 2;
    }
    const std::string url = argv[1];
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    std::vector<double> times;
    size_t bodyBytes = 0;
    for (int i = 0; i < count; ++i) {
        times.push_back(fetchMilliseconds(url, rules, bodyBytes));
        std::printf("fetch %d: %.3f ms, %zu bytes\n", i + 1, times.back(), bodyBytes);
    }
    std::printf("median_ms %.3f\nmin_ms %.3f\nbytes %zu\n", median(times),
        *std::min_element(times.begin(), times.end()), bodyBytes);
    return 0;
}
