// The methods of strings beyond the first few: positions, pieces, case,
// white space, search and replace. Texts are bytes: positions and lengths
// count bytes, and a character code is a byte's value.
#include "script/StringLibrary.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <utf8proc.h>

#include "script/LibrarySupport.h"
#include "script/RegExpLibrary.h"

namespace veltscript {

using namespace library;

namespace {

// The receiver's text, by which each method but fromCharCode gets the string it was called on.
const std::string& thisText(CScriptVar* scope) { return thisValue(scope)->getString(); }

// Scripts get positions as int, so npos and a position too large for an int both come out as -1,
// the answer for "not found".
void setPosition(CScriptVar* result, size_t at)
{
    result->setInt(at == std::string::npos || at > INT_MAX ? -1 : static_cast<int>(at));
}

void nativeCharCodeAt(CScriptVar* scope, void*)
{
    const std::string& text = thisText(scope);
    // Kept as a signed 64-bit number so that a negative position fails the range test before the
    // cast to size_t could turn it into a huge index.
    const long long pos = toInteger(argument(scope, "pos"));
    // The byte goes through unsigned char because plain char may be signed: byte 0xE9 must give
    // 233, not -23. A position outside the text gives NaN, which only a real can hold.
    if (pos >= 0 && pos < static_cast<long long>(text.size()))
        scope->getReturnVar()->setInt(static_cast<unsigned char>(text[size_t(pos)]));
    else
        scope->getReturnVar()->setReal(NAN);
}

// A code up to 255 is that byte; a larger one is the UTF-8 form of that
// code point, so that a script can write any letter.
void appendCharacter(std::string& out, CScriptVar* code)
{
    // Worked codes: 65 adds "A", 233 adds the single byte 0xE9, and 8364 (0x20AC) adds the three
    // bytes E2 82 AC.
    const long long value = toInteger(code);
    if (value >= 0 && value < 256) {
        out += static_cast<char>(value);
        return;
    }
    utf8proc_uint8_t bytes[4];
    // A code that is negative or above the last Unicode code point adds nothing. The test has to
    // come before the narrowing to 32 bits below, which could turn a huge value into a valid one.
    if (value < 0 || value > 0x10FFFF)
        return;
    // Both arguments are evaluated before append runs, so the buffer is filled by the time it is
    // read. Four bytes hold the longest UTF-8 form.
    out.append(reinterpret_cast<const char*>(bytes),
               size_t(utf8proc_encode_char(static_cast<utf8proc_int32_t>(value), bytes)));
}

void nativeFromCharCode(CScriptVar* scope, void*)
{
    // These names must match the parameters in the signature that installStringLibrary registers,
    // since arguments are looked up by name.
    static const char* const names[] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"};
    std::string text;
    for (const char* name : names) {
        CScriptVar* code = argument(scope, name);
        // A code that was not given is passed over, not taken as the end, so one after a gap still
        // counts.
        if (given(code))
            appendCharacter(text, code);
    }
    scope->getReturnVar()->setString(std::move(text));
}

// Finds the last match that begins at or before the given position. In "abcabc" a search for "abc"
// gives 3 without a position and 0 with position 2.
void nativeLastIndexOf(CScriptVar* scope, void*)
{
    const std::string& text = thisText(scope);
    const std::string search = argument(scope, "search")->getString();
    CScriptVar* from = argument(scope, "from");
    // For rfind, npos means to search from the very end; it stays in force when the position is
    // missing or NaN.
    size_t start = std::string::npos;
    if (given(from) && !std::isnan(toNumber(from))) {
        const long long at = toInteger(from);
        // A negative position becomes 0, so only a match at the very start can still be found.
        start = at < 0 ? 0 : size_t(at);
    }
    setPosition(scope->getReturnVar(), text.rfind(search, start));
}

void nativeSlice(CScriptVar* scope, void*)
{
    const std::string& text = thisText(scope);
    const long long length = static_cast<long long>(text.size());
    const long long begin = relativePosition(argument(scope, "begin"), length, 0);
    const long long end = relativePosition(argument(scope, "end"), length, length);
    // Bounds that meet or cross give an empty text and are not swapped: begin 4 with end 2 yields
    // "". The test also keeps the difference from going negative before its cast. substr throws
    // when begin lies past the text, so this counts on relativePosition staying within 0 and
    // length.
    std::string piece = begin < end ? text.substr(size_t(begin), size_t(end - begin)) : std::string();
    scope->getReturnVar()->setString(std::move(piece));
}

void nativeSubstr(CScriptVar* scope, void*)
{
    const std::string& text = thisText(scope);
    const long long length = static_cast<long long>(text.size());
    const long long start = relativePosition(argument(scope, "start"), length, 0);
    CScriptVar* count = argument(scope, "length");
    // Without a count the whole length is asked for, and the cap below cuts that to what remains
    // after start.
    long long n = given(count) ? toInteger(count) : length;
    // Compared with the room left and not by adding start to n, so a huge count cannot overflow.
    // With 5 bytes, start 3 and count 10, n becomes 2. A zero or negative count yields an empty
    // text.
    if (n > length - start)
        n = length - start;
    std::string piece = n > 0 ? text.substr(size_t(start), size_t(n)) : std::string();
    scope->getReturnVar()->setString(std::move(piece));
}

// Each UTF-8 character mapped by utf8proc; a byte that starts no valid
// character is copied as it is.
template <utf8proc_int32_t (*Map)(utf8proc_int32_t), char (*Ascii)(char)>
void mapCase(CScriptVar* scope)
{
    // Map serves whole code points and Ascii the bytes below 0x80, which need no decoding. One
    // code point becomes one code point, so a character never turns into two, but its byte count
    // may change: U+0131 takes two bytes and its capital "I" takes one. The result is therefore
    // built apart from the source, and the reserve is only an estimate.
    const std::string& text = thisText(scope);
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            out += Ascii(static_cast<char>(bytes[i]));
            i++;
            continue;
        }
        utf8proc_int32_t code = 0;
        utf8proc_ssize_t used = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(size - i), &code);
        // Copying the byte and moving on by one keeps data that is not UTF-8 intact, such as the
        // lone 0xE9 made by fromCharCode(233), and makes sure that the loop advances.
        if (used <= 0) {
            out += static_cast<char>(bytes[i]);
            i++;
            continue;
        }
        utf8proc_uint8_t mapped[4];
        utf8proc_ssize_t written = utf8proc_encode_char(Map(code), mapped);
        out.append(reinterpret_cast<const char*>(mapped), size_t(written));
        i += size_t(used);
    }
    // Checked after the loop because the mapped size is not known earlier.
    checkTextRoom(out.size());
    scope->getReturnVar()->setString(std::move(out));
}

// Upper and lower case letters lie 32 apart in ASCII ("A" is 65, "a" is 97). Unlike the C
// library's functions, these two do not depend on the locale.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

void nativeToLowerCase(CScriptVar* scope, void*) { mapCase<utf8proc_tolower, asciiLower>(scope); }
void nativeToUpperCase(CScriptVar* scope, void*) { mapCase<utf8proc_toupper, asciiUpper>(scope); }

// The bytes of white space at text[at] (ES5's WhiteSpace and
// LineTerminator, the Unicode ones in UTF-8), 0 when there is none.
size_t spaceAt(const std::string& text, size_t at)
{
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // The range from tab to carriage return (9 to 13) also takes in line feed, vertical tab and
    // form feed.
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    const size_t left = text.size() - at;
    auto next = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    // Tested before the three-byte minimum below, so that a no-break space in the last two bytes
    // of the text is still seen.
    if (c == 0xC2 && left >= 2 && next(1) == 0xA0)
        return 2;  // no-break space
    if (left < 3)
        return 0;
    // Three bytes are packed into one number, so E3 80 80 compares as 0xE38080. UTF-8 keeps code
    // point order, which lets one range cover U+2000 to U+200A. The early return above guarantees
    // that both following bytes exist.
    const unsigned code = (c << 16) | (next(1) << 8) | next(2);
    const bool space = code == 0xE19A80 || (code >= 0xE28080 && code <= 0xE2808A) || code == 0xE280A8 ||
                       code == 0xE280A9 || code == 0xE280AF || code == 0xE2819F || code == 0xE38080 ||
                       code == 0xEFBBBF;
    return space ? 3 : 0;
}

// The white space that ends at text[end - 1], 0 when there is none.
size_t spaceBefore(const std::string& text, size_t end)
{
    // Tries each possible length backwards and accepts a character only if it ends exactly at end.
    // For "a" followed by E3 80 80, lengths 1 and 2 land on continuation bytes and fail, and
    // length 3 matches. Limiting length to end keeps the subtraction from wrapping.
    for (size_t length = 1; length <= 3 && length <= end; length++) {
        if (spaceAt(text, end - length) == length)
            return length;
    }
    return 0;
}

void trimText(CScriptVar* scope, bool left, bool right)
{
    const std::string& text = thisText(scope);
    size_t begin = 0;
    size_t end = text.size();
    // A side that is not wanted ends its loop at once. The left side goes first and the right one
    // stops at begin, so a text of three spaces ends with both at 3 and gives "".
    for (size_t n; left && begin < end && (n = spaceAt(text, begin)) > 0;)
        begin += n;
    for (size_t n; right && end > begin && (n = spaceBefore(text, end)) > 0;)
        end -= n;
    scope->getReturnVar()->setString(text.substr(begin, end - begin));
}

void nativeTrim(CScriptVar* scope, void*) { trimText(scope, true, true); }
void nativeTrimLeft(CScriptVar* scope, void*) { trimText(scope, true, false); }
void nativeTrimRight(CScriptVar* scope, void*) { trimText(scope, false, true); }

void nativeStartsWith(CScriptVar* scope, void*)
{
    const std::string& text = thisText(scope);
    const std::string search = argument(scope, "search")->getString();
    const size_t at = size_t(clampedPosition(argument(scope, "pos"), static_cast<long long>(text.size()), 0));
    // The answer is the integer 1 or 0. An empty search matches at any clamped position, the end
    // of the text included.
    scope->getReturnVar()->setInt(at + search.size() <= text.size() && text.compare(at, search.size(), search) == 0);
}

void nativeEndsWith(CScriptVar* scope, void*)
{
    const std::string& text = thisText(scope);
    const std::string search = argument(scope, "search")->getString();
    const long long length = static_cast<long long>(text.size());
    // The position where the match must finish, not where it starts: in "abcdef", "cd" with end 4
    // is compared at 2 and found.
    const long long end = clampedPosition(argument(scope, "end"), length, length);
    // The size test must stay first: for a search longer than end, the unsigned subtraction would
    // wrap and compare would throw.
    const bool found = size_t(end) >= search.size() &&
                       text.compare(size_t(end) - search.size(), search.size(), search) == 0;
    scope->getReturnVar()->setInt(found);
}

void nativeIncludes(CScriptVar* scope, void*)
{
    const std::string& text = thisText(scope);
    const std::string search = argument(scope, "search")->getString();
    const size_t start = size_t(clampedPosition(argument(scope, "pos"), static_cast<long long>(text.size()), 0));
    scope->getReturnVar()->setInt(text.find(search, start) != std::string::npos);
}

void nativeRepeat(CScriptVar* scope, void*)
{
    const std::string& text = thisText(scope);
    const double count = toNumber(argument(scope, "count"));
    // NaN passes this test, as every comparison with it is false; it is turned into 0 below.
    if (count < 0 || std::isinf(count))
        raise("Invalid count value");
    const double times = std::isnan(count) ? 0 : std::floor(count);
    // The size is worked out in double before any cast, since a huge count fits neither size_t nor
    // the product. An empty text is exempt: repeated any finite number of times it stays empty,
    // and n is set to 0 to spare the loop.
    if (!text.empty() && times * double(text.size()) > double(MAX_STRING_LENGTH))
        raise("String too long");
    const size_t n = text.empty() ? 0 : size_t(times);
    checkTextRoom(n * text.size());
    std::string out;
    out.reserve(n * text.size());
    for (size_t i = 0; i < n; i++)
        out += text;
    scope->getReturnVar()->setString(std::move(out));
}

// A replacement text with $& (the match), $` and $' (what comes before and
// after it) and $$ (one $) put in.
std::string expandReplacement(const std::string& pattern, const std::string& text, size_t at, size_t length)
{
    // With "a-b" matched at 1 for length 1, "[$&]" becomes "[-]", "$`" gives "a" and "$'" gives
    // "b". Text put in is not scanned again, and any other "$", such as the one in "$1" or at the
    // very end, is copied as it stands.
    std::string out;
    for (size_t i = 0; i < pattern.size(); i++) {
        char c = pattern[i];
        char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c != '$' || (next != '&' && next != '$' && next != '`' && next != '\'')) {
            out += c;
            continue;
        }
        if (next == '$')
            out += '$';
        else if (next == '&')
            out.append(text, at, length);
        else if (next == '`')
            out.append(text, 0, at);
        else
            out.append(text, at + length, std::string::npos);
        // Skips the second character of the pair; the loop's own step skips the "$". So "$$&"
        // comes out as "$&" and not as "$" and the match.
        i++;
    }
    return out;
}

// The first occurrence only; a function is called with the match, its
// position and the whole text, and what it returns goes in.
void nativeReplace(CScriptVar* scope, void* userdata)
{
    // Asked before the search is read as text, because a pattern is handled entirely by
    // replaceByRegExp, which sets the result itself.
    if (isRegExp(argument(scope, "search"))) {
        replaceByRegExp(static_cast<CScriptEngine*>(userdata), scope, argument(scope, "search"),
                        argument(scope, "replacement"));
        return;
    }
    // A copy, unlike in the other methods: the callback below runs script code, and this text is
    // still needed after it.
    const std::string text = thisText(scope);
    const std::string search = argument(scope, "search")->getString();
    CScriptVar* replacement = argument(scope, "replacement");
    // An empty search is found at 0, so the replacement goes in front. Without a match the text is
    // returned unchanged and the function is not called.
    const size_t at = text.find(search);
    if (at == std::string::npos) {
        scope->getReturnVar()->setString(text);
        return;
    }
    std::string inserted;
    if (replacement->isFunction()) {
        CScriptVarRef match(new CScriptVar(search));
        CScriptVarRef position(new CScriptVar(static_cast<int>(at)));
        CScriptVarRef whole(new CScriptVar(text));
        CScriptVarRef result = callBack(static_cast<CScriptEngine*>(userdata), replacement, nullptr,
                                        {match.target, position.target, whole.target});
        // What a function returns is inserted literally; "$" pairs are expanded only in a
        // replacement given as text.
        inserted = result.target->getString();
    } else {
        inserted = expandReplacement(replacement->getString(), text, at, search.size());
    }
    // The match lies inside the text, so the subtraction cannot wrap. Putting "XY" for "b" in
    // "abcabc" needs 6 - 1 + 2 = 7 bytes.
    checkTextRoom(text.size() - search.size() + inserted.size());
    std::string out = text.substr(0, at);
    out += inserted;
    out.append(text, at + search.size(), std::string::npos);
    scope->getReturnVar()->setString(std::move(out));
}

void nativeConcat(CScriptVar* scope, void*)
{
    static const char* const names[] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"};
    std::string out = thisText(scope);
    for (const char* name : names) {
        CScriptVar* piece = argument(scope, name);
        if (given(piece)) {
            const std::string& text = piece->getString();
            // Room is checked for each piece before it is appended, so the text does not first
            // grow past the limit.
            checkTextRoom(out.size() + text.size());
            out += text;
        }
    }
    scope->getReturnVar()->setString(std::move(out));
}

// Bytes compared as unsigned values: no locale is consulted.
void nativeLocaleCompare(CScriptVar* scope, void*)
{
    // Only the sign of compare is specified, so it is reduced to -1, 0 or 1. "Z" (90) sorts before
    // "a" (97), and "ab" before "abc".
    const int order = thisText(scope).compare(argument(scope, "that")->getString());
    scope->getReturnVar()->setInt(order < 0 ? -1 : order > 0 ? 1 : 0);
}

} // namespace

void installStringLibrary(CScriptEngine* engine)
{
    // The parameter names in these signatures are the keys that the native functions pass to
    // argument(); rename one only together with its lookup.
    addHidden(engine, "function String.charCodeAt(pos?)", asNative<nativeCharCodeAt>, nullptr);
    addHidden(engine, "function String.fromCharCode(c0?, c1?, c2?, c3?, c4?, c5?, c6?, c7?)",
              asNative<nativeFromCharCode>, nullptr);
    addHidden(engine, "function String.lastIndexOf(search, from?)", asNative<nativeLastIndexOf>, nullptr);
    addHidden(engine, "function String.slice(begin?, end?)", asNative<nativeSlice>, nullptr);
    addHidden(engine, "function String.substr(start?, length?)", asNative<nativeSubstr>, nullptr);
    addHidden(engine, "function String.toLowerCase()", asNative<nativeToLowerCase>, nullptr);
    addHidden(engine, "function String.toUpperCase()", asNative<nativeToUpperCase>, nullptr);
    addHidden(engine, "function String.trim()", asNative<nativeTrim>, nullptr);
    addHidden(engine, "function String.trimLeft()", asNative<nativeTrimLeft>, nullptr);
    addHidden(engine, "function String.trimRight()", asNative<nativeTrimRight>, nullptr);
    addHidden(engine, "function String.startsWith(search, pos?)", asNative<nativeStartsWith>, nullptr);
    addHidden(engine, "function String.endsWith(search, end?)", asNative<nativeEndsWith>, nullptr);
    addHidden(engine, "function String.includes(search, pos?)", asNative<nativeIncludes>, nullptr);
    addHidden(engine, "function String.repeat(count)", asNative<nativeRepeat>, nullptr);
    // The only entry that passes the engine as userdata, since replace may have to call a script
    // function or hand over to the RegExp code. The others get null and leave it unread.
    addHidden(engine, "function String.replace(search, replacement)", asNative<nativeReplace>, engine);
    addHidden(engine, "function String.concat(s0?, s1?, s2?, s3?, s4?, s5?, s6?, s7?)", asNative<nativeConcat>,
              nullptr);
    addHidden(engine, "function String.localeCompare(that)", asNative<nativeLocaleCompare>, nullptr);
}

} // namespace veltscript
