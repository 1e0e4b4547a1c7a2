// Percent escaping on arbitrary bytes: the result holds only letters,
// digits and "%XX" with upper-case hex, and reading it back gives the text
// up to its first zero byte.
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/PercentEscape.h"

namespace {

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string escaped = percentEscape(text);
    std::string back;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (isLetterOrDigit(escaped[i])) {
            back += escaped[i];
            continue;
        }
        if (escaped[i] != '%' || i + 2 >= escaped.size() || hexValue(escaped[i + 1]) < 0 || hexValue(escaped[i + 2]) < 0)
            fail("not a letter, a digit or %XX");
        const char decoded = static_cast<char>(hexValue(escaped[i + 1]) * 16 + hexValue(escaped[i + 2]));
        if (isLetterOrDigit(decoded))
            fail("a letter or digit was escaped");
        back += decoded;
        i += 2;
    }
    if (back != text.substr(0, text.find('\0')))
        fail("reading back gives other text");
    return 0;
}
