#pragma once
// A compiled regular expression with the semantics of the language's
// RegExp: the pattern and flags a script gives, matched by PCRE2 with the
// options that make it read and match as ECMAScript 5 does, and bounded so
// that no pattern or text a hub or a web page supplies can hang the
// program. Positions are byte offsets, as strings are bytes.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace veltscript {

struct RegExpFlags {
    bool global = false;      // g
    bool ignoreCase = false;  // i
    bool multiline = false;   // m
    bool dotAll = false;      // s
    bool unicode = false;     // u: accepted, text is read as UTF-8 either way
    bool sticky = false;      // y
};

// Reads "gimsuy" in any order; false for an unknown or repeated letter.
bool parseRegExpFlags(const std::string& text, RegExpFlags& flags);
// The flags as a script's source text writes them, in the order "gimsuy".
std::string regExpFlagText(const RegExpFlags& flags);

// One match: the whole match and each group as byte offsets into the
// subject; a group that took no part is unset.
struct RegExpMatch {
    struct Span {
        bool set = false;
        size_t start = 0;
        size_t end = 0;
    };
    std::vector<Span> groups;  // 0 is the whole match
};

class RegExpCode {
public:
    enum class Outcome { Matched, NoMatch, TooComplex };

    // Work one match may do at most: past it the match ends as TooComplex.
    // A pattern that backtracks without end reaches it in milliseconds; a
    // real match over a large text stays far below it.
    static constexpr unsigned MatchLimit = 10000000;
    static constexpr unsigned DepthLimit = 1000000;
    static constexpr size_t HeapLimitKiB = 64 * 1024;

    // Null, with error saying what is wrong and where, for a pattern that
    // does not compile.
    static std::unique_ptr<RegExpCode> compile(const std::string& pattern, const RegExpFlags& flags,
        std::string& error);
    ~RegExpCode();
    RegExpCode(const RegExpCode&) = delete;
    RegExpCode& operator=(const RegExpCode&) = delete;

    // Searches the subject from the byte offset start on (only at start
    // when the pattern is sticky).
    Outcome match(const std::string& subject, size_t start, RegExpMatch& found) const;
    // The number of capturing groups.
    size_t groupCount() const { return groupCount_; }
    const RegExpFlags& flags() const { return flags_; }

private:
    struct Pcre;
    RegExpCode(std::unique_ptr<Pcre> pcre, const RegExpFlags& flags);

    std::unique_ptr<Pcre> pcre_;
    RegExpFlags flags_;
    size_t groupCount_ = 0;
};

// Where the character after the one at offset starts: one byte on, or past
// a whole UTF-8 sequence, so that a search that found an empty match goes
// on from a character's start.
size_t nextCharacterStart(const std::string& text, size_t offset);

} // namespace veltscript
