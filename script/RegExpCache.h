// The patterns an engine's scripts compiled last, each under its flags, so
// that a script making new RegExp(p) in a loop, or running one RegExp
// object's exec over many lines, compiles p once. Bounded: past Capacity
// patterns the one used longest ago goes, and is compiled again if it
// comes back. Private to the library.
#ifndef VELT_SCRIPT_REGEXPCACHE_H
#define VELT_SCRIPT_REGEXPCACHE_H

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "script/RegExpCode.h"

namespace veltscript {

// What names a pattern under its flags: the flags' text, '/', the pattern.
std::string regExpKey(const std::string& pattern, const RegExpFlags& flags);

class RegExpCache {
public:
    static constexpr size_t Capacity = 256;

    RegExpCache() = default;
    RegExpCache(const RegExpCache&) = delete;
    RegExpCache& operator=(const RegExpCache&) = delete;

    // The code of a key that regExpKey made. A pattern that does not
    // compile is a script error that names it and says why.
    std::shared_ptr<const RegExpCode> codeOf(const std::string& key);
    size_t size() const { return recent.size(); }

private:
    using Entry = std::pair<std::string, std::shared_ptr<const RegExpCode>>;
    std::list<Entry> recent;  // the one used last first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> byKey;  // views of the keys in recent
};

// The error text of a pattern that does not compile, which names it (cut
// short when it is long: hub users may send long ones).
std::string invalidPatternText(const std::string& pattern, const RegExpFlags& flags, const std::string& why);

} // namespace veltscript

#endif
