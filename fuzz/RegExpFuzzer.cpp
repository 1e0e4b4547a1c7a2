// Patterns and texts as hub users and web pages supply them, through the
// regular expression layer: the flags from the first byte, then the pattern
// up to the first zero byte, then the text. Every match found lies inside
// the text with its groups inside the match's search, a search from each
// match's end goes on, and nothing runs past the match limit.
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/RegExpCode.h"

namespace {

using veltscript::RegExpCode;
using veltscript::RegExpFlags;
using veltscript::RegExpMatch;

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

RegExpFlags flagsOf(unsigned char bits)
{
    RegExpFlags flags;
    flags.global = bits & 1;
    flags.ignoreCase = bits & 2;
    flags.multiline = bits & 4;
    flags.dotAll = bits & 8;
    flags.unicode = bits & 16;
    flags.sticky = bits & 32;
    return flags;
}

void checkMatch(const RegExpCode& code, const RegExpMatch& found, const std::string& text, size_t start)
{
    if (found.groups.size() != code.groupCount() + 1 || !found.groups[0].set)
        fail("a match without its groups");
    for (const RegExpMatch::Span& group : found.groups) {
        if (group.set && (group.start > group.end || group.end > text.size()))
            fail("a group outside the text");
    }
    if (found.groups[0].start < start)
        fail("a match before where the search started");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t zero = input.find('\0');
    const std::string pattern = input.substr(0, zero);
    const std::string text = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    std::string error;
    std::unique_ptr<RegExpCode> code = RegExpCode::compile(pattern, flagsOf(data[0]), error);
    if (!code) {
        if (error.empty())
            fail("a refused pattern without a reason");
        return 0;
    }
    // Every match in turn, as a global replace walks them.
    size_t start = 0;
    for (int round = 0; round < 64 && start <= text.size(); round++) {
        RegExpMatch found;
        if (code->match(text, start, found) != RegExpCode::Outcome::Matched)
            break;
        checkMatch(*code, found, text, start);
        const RegExpMatch::Span& whole = found.groups[0];
        start = whole.end > whole.start ? whole.end : veltscript::nextCharacterStart(text, whole.end);
    }
    return 0;
}
