#include "script/RegExpCode.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace veltscript {

bool parseRegExpFlags(const std::string& text, RegExpFlags& flags)
{
    flags = RegExpFlags();
    for (char c : text) {
        bool* flag = nullptr;
        switch (c) {
        case 'g': flag = &flags.global; break;
        case 'i': flag = &flags.ignoreCase; break;
        case 'm': flag = &flags.multiline; break;
        case 's': flag = &flags.dotAll; break;
        case 'u': flag = &flags.unicode; break;
        case 'y': flag = &flags.sticky; break;
        default: return false;
        }
        if (*flag)
            return false;
        *flag = true;
    }
    return true;
}

std::string regExpFlagText(const RegExpFlags& flags)
{
    std::string text;
    if (flags.global)
        text += 'g';
    if (flags.ignoreCase)
        text += 'i';
    if (flags.multiline)
        text += 'm';
    if (flags.dotAll)
        text += 's';
    if (flags.unicode)
        text += 'u';
    if (flags.sticky)
        text += 'y';
    return text;
}

size_t nextCharacterStart(const std::string& text, size_t offset)
{
    size_t next = offset + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80 && next - offset < 4)
        next++;
    return next;
}

struct RegExpCode::Pcre {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_match_data* data = nullptr;
    ~Pcre()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

namespace {

// What makes PCRE2 read and match a pattern as ECMAScript does: \uHHHH and
// \xHH escapes, a back-reference to a group that took no part matching
// the empty string, [] matching nothing and [^] any character, $ only at
// the very end unless multiline, and CR as well as LF ending a line.
uint32_t compileOptions(const RegExpFlags& flags)
{
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF
        | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_BACKSLASH_C;
    if (flags.ignoreCase)
        options |= PCRE2_CASELESS;
    options |= flags.multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    if (flags.dotAll)
        options |= PCRE2_DOTALL;
    return options;
}

std::string errorText(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

} // namespace

std::unique_ptr<RegExpCode> RegExpCode::compile(const std::string& pattern, const RegExpFlags& flags,
    std::string& error)
{
    std::unique_ptr<Pcre> pcre(new Pcre);
    pcre2_compile_context* compileContext = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_ANYCRLF);
    // A pattern nests no deeper than a script does.
    pcre2_set_parens_nest_limit(compileContext, 250);
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), compileOptions(flags),
        &code, &offset, compileContext);
    pcre2_compile_context_free(compileContext);
    if (!pcre->code) {
        error = errorText(code) + " at offset " + std::to_string(offset);
        return nullptr;
    }
    pcre->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(pcre->context, MatchLimit);
    pcre2_set_depth_limit(pcre->context, DepthLimit);
    pcre2_set_heap_limit(pcre->context, HeapLimitKiB);
    // The JIT is much faster; where it is not available (or the pattern is
    // too large for it) the interpreter runs under the same limits.
    pcre2_jit_compile(pcre->code, PCRE2_JIT_COMPLETE);
    pcre->data = pcre2_match_data_create_from_pattern(pcre->code, nullptr);
    return std::unique_ptr<RegExpCode>(new RegExpCode(std::move(pcre), flags));
}

RegExpCode::RegExpCode(std::unique_ptr<Pcre> pcre, const RegExpFlags& flags) : pcre_(std::move(pcre)), flags_(flags)
{
    uint32_t captures = 0;
    pcre2_pattern_info(pcre_->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    groupCount_ = captures;
}

RegExpCode::~RegExpCode() = default;

RegExpCode::Outcome RegExpCode::match(const std::string& subject, size_t start, RegExpMatch& found) const
{
    found.groups.clear();
    if (start > subject.size())
        return Outcome::NoMatch;
    const uint32_t options = flags_.sticky ? PCRE2_ANCHORED : 0;
    int result = pcre2_match(pcre_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
        options, pcre_->data, pcre_->context);
    // The JIT's small stack serves almost every pattern; for the few that
    // need more the interpreter goes on, its frames on the heap, bounded by
    // the heap limit and freed when the match ends.
    if (result == PCRE2_ERROR_JIT_STACKLIMIT)
        result = pcre2_match(pcre_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
            options | PCRE2_NO_JIT, pcre_->data, pcre_->context);
    if (result == PCRE2_ERROR_NOMATCH || result == PCRE2_ERROR_PARTIAL)
        return Outcome::NoMatch;
    if (result < 0)
        return Outcome::TooComplex;  // the match, depth, heap or JIT stack limit
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(pcre_->data);
    found.groups.resize(groupCount_ + 1);
    for (size_t i = 0; i <= groupCount_; i++) {
        if (i < static_cast<size_t>(result) && ovector[2 * i] != PCRE2_UNSET)
            found.groups[i] = RegExpMatch::Span { true, ovector[2 * i], ovector[2 * i + 1] };
    }
    return Outcome::Matched;
}

} // namespace veltscript
