/*
 * Finds compiled patterns by key, keeping them in a list ordered by last use with a map from key
 * to list node. On a miss codeOf takes the key apart again, compiles the pattern and stores it,
 * dropping the last node when the list is full. A failed compile throws before anything is stored
 * or dropped.
 */
#include "script/RegExpCache.h"

#include "velt/VeltScript.h"

namespace veltscript {

namespace {

// As much of a pattern as an error text shows.
constexpr size_t ShownPatternBytes = 80;

} // namespace

std::string regExpKey(const std::string& pattern, const RegExpFlags& flags)
{
    return regExpFlagText(flags) + '/' + pattern;
}

std::string invalidPatternText(const std::string& pattern, const RegExpFlags& flags, const std::string& why)
{
    std::string shown = pattern.size() > ShownPatternBytes ? pattern.substr(0, ShownPatternBytes) + "..." : pattern;
    return "Invalid regular expression /" + shown + "/" + regExpFlagText(flags) + ": " + why;
}

std::shared_ptr<const RegExpCode> RegExpCache::codeOf(const std::string& key)
{
    auto found = byKey.find(key);
    if (found != byKey.end()) {
        recent.splice(recent.begin(), recent, found->second);
        return found->second->second;
    }
    // No flag letter is a slash, so the first one ends the flags: "gi/a/b" gives gi and a/b.
    const size_t slash = key.find('/');
    RegExpFlags flags;
    parseRegExpFlags(key.substr(0, slash), flags);
    const std::string pattern = key.substr(slash + 1);
    std::string error;
    std::shared_ptr<const RegExpCode> code = RegExpCode::compile(pattern, flags, error);
    if (!code)
        throw new CScriptException(invalidPatternText(pattern, flags, error));
    if (recent.size() >= Capacity) {
        // The map's key is a view into the node's string, so the map entry must go before the
        // node.
        byKey.erase(recent.back().first);
        recent.pop_back();
    }
    recent.emplace_front(key, code);
    byKey.emplace(recent.front().first, recent.begin());
    return code;
}

} // namespace veltscript
