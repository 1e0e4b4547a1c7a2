/*
 * Reads JSON text by recursive descent, straight into script values. The native behind JSON.parse
 * makes an empty value and parseInto fills it; parseValue picks a reader by the first byte, and
 * the object and array readers attach each child before calling parseValue on it. All readers
 * share one byte position, which each leaves just past what it read, and a depth counter that
 * bounds the recursion. Errors leave by exception through fail, which works out line and column
 * from a byte offset.
 */
#include "script/JsonParser.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <utf8proc.h>

#include "script/LibrarySupport.h"
#include "script/ScriptMemory.h"

namespace veltscript {

// Exactly one value may stand in the text, with white space around it: "{} x" fails at column 4.
void JsonParser::parseInto(CScriptVar* into)
{
    // A byte order mark may start the text (RFC 8259, 8.1).
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    skipSpace();
    parseValue(into);
    skipSpace();
    if (pos < text.size())
        unexpected();
}

void JsonParser::fail(const std::string& what, size_t at) const
{
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < at && i < text.size(); i++) {
        if (text[i] == '\n') {
            line++;
            lineStart = i + 1;
        }
    }
    library::raise("JSON.parse: " + what + " at line " + std::to_string(line) + ", column " +
                   std::to_string(at - lineStart + 1));
}

void JsonParser::unexpected() const
{
    if (pos >= text.size())
        fail("unexpected end of text", pos);
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    // Only visible ASCII is quoted in the message; a space, a control character or a byte of a
    // UTF-8 sequence is shown in hex, as 0x20 for a space.
    if (c >= 0x21 && c <= 0x7E)
        fail(std::string("unexpected '") + static_cast<char>(c) + "'", pos);
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c);
    fail(std::string("unexpected byte ") + code, pos);
}

void JsonParser::skipSpace()
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
        pos++;
}

// Skips white space before the character but not after it, so callers skip again before they look
// at the next byte.
void JsonParser::expect(char c)
{
    skipSpace();
    if (pos >= text.size() || text[pos] != c)
        unexpected();
    pos++;
}

// value := object | array | string | number | 'true' | 'false' | 'null'
void JsonParser::parseValue(CScriptVar* into)
{
    // Each value made counts against the memory limit before the next.
    scriptmemory::checkRoomFor(0);
    if (pos >= text.size())
        unexpected();
    switch (text[pos]) {
    case '{':
        parseObject(into);
        return;
    case '[':
        parseArray(into);
        return;
    case '"': {
        std::string s;
        parseString(s);
        into->setString(std::move(s));
        return;
    }
    case 't':
        parseLiteral("true", into);
        return;
    case 'f':
        parseLiteral("false", into);
        return;
    case 'n':
        parseLiteral("null", into);
        return;
    default:
        // Anything else goes to the number reader, which rejects a byte that is neither a digit
        // nor a minus sign.
        parseNumber(into);
    }
}

namespace {

// Counts one level for as long as it lives, so the depth is restored on early returns and
// exceptions too.
class DepthStep {
public:
    explicit DepthStep(int& depth) : depth(depth) { depth++; }
    ~DepthStep() { depth--; }
    DepthStep(const DepthStep&) = delete;
    DepthStep& operator=(const DepthStep&) = delete;

private:
    int& depth;
};

} // namespace

// Past the opening bracket of an object or array, into made one: false
// when the closing bracket follows at once.
bool JsonParser::open(CScriptVar* into, int kind, char close)
{
    // The caller's DepthStep has already counted this bracket: 1000 levels pass and the 1001st
    // fails.
    if (depth > MAX_JSON_DEPTH)
        fail("too deeply nested", pos);
    into->kindFlags = kind;
    pos++;
    skipSpace();
    // The closing bracket is accepted without a value only here, so "[1,]" fails: after the comma
    // parseValue meets the bracket.
    if (pos < text.size() && text[pos] == close) {
        pos++;
        return false;
    }
    return true;
}

// object := '{' [ string ':' value { ',' string ':' value } ] '}'
// A name given twice keeps its first place and takes the last value.
void JsonParser::parseObject(CScriptVar* into)
{
    DepthStep step(depth);
    if (!open(into, VK_OBJECT, '}'))
        return;
    std::string name;
    for (;;) {
        skipSpace();
        if (pos >= text.size() || text[pos] != '"')
            unexpected();
        name.clear();
        parseString(name);
        expect(':');
        skipSpace();
        // A repeated name gets a new value, as parseValue must fill an undefined one:
        // {"a":{"x":1},"a":{"y":2}} leaves a with y alone.
        CScriptVarRef* entry = into->lookupChild(name);
        if (entry)
            entry->rebind(new CScriptVar());
        else
            entry = into->appendChild(name, nullptr);
        parseValue(entry->target);
        skipSpace();
        if (pos < text.size() && text[pos] == ',') {
            pos++;
            continue;
        }
        expect('}');
        return;
    }
}

// array := '[' [ value { ',' value } ] ']'
void JsonParser::parseArray(CScriptVar* into)
{
    DepthStep step(depth);
    if (!open(into, VK_ARRAY, ']'))
        return;
    for (int index = 0;; index++) {
        skipSpace();
        // Elements are children named by their index, "0", "1" and so on. Each belongs to the
        // array before it is filled, so a failure inside it leaves nothing without an owner.
        parseValue(into->appendChild(std::to_string(index), nullptr)->target);
        skipSpace();
        if (pos < text.size() && text[pos] == ',') {
            pos++;
            continue;
        }
        expect(']');
        return;
    }
}

// Starts on the first digit and ends past the fourth. For 00e9 the value runs 0, 0, 14, 14 * 16 +
// 9 = 233.
unsigned JsonParser::parseHex4()
{
    unsigned value = 0;
    for (int i = 0; i < 4; i++, pos++) {
        if (pos >= text.size())
            unexpected();
        const int digit = library::digitValue(text[pos]);
        if (digit >= 16)
            fail("bad \\u escape", pos);
        value = value * 16 + unsigned(digit);
    }
    return value;
}

namespace {

void appendCodePoint(std::string& out, unsigned code)
{
    utf8proc_uint8_t bytes[4];
    out.append(reinterpret_cast<const char*>(bytes),
               size_t(utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), bytes)));
}

} // namespace

// string := '"' { character | '\' escape } '"', the characters UTF-8. A
// \u escape of half a surrogate pair without its other half gives U+FFFD.
void JsonParser::parseString(std::string& out)
{
    // Kept so that an unterminated string is reported at its opening quote, not at the end of the
    // text.
    const size_t start = pos;
    pos++;
    for (;;) {
        if (pos >= text.size())
            fail("unterminated string", start);
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == '"') {
            pos++;
            library::checkTextRoom(out.size());
            return;
        }
        if (c < 0x20)
            fail("control character in string", pos);
        if (c >= 0x80) {
            utf8proc_int32_t code = 0;
            const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + pos;
            // A result of zero or less means no valid sequence starts here. Otherwise the bytes
            // are copied unchanged; the decoded code is not used.
            utf8proc_ssize_t used = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - pos), &code);
            if (used <= 0)
                fail("invalid UTF-8", pos);
            out.append(text, pos, size_t(used));
            pos += size_t(used);
            continue;
        }
        if (c != '\\') {
            // A run of plain bytes at once.
            size_t end = pos + 1;
            // Stops at each byte the outer loop treats specially: quote, backslash, control
            // character or the start of a UTF-8 sequence.
            while (end < text.size() && text[end] != '"' && text[end] != '\\' &&
                   static_cast<unsigned char>(text[end]) >= 0x20 && static_cast<unsigned char>(text[end]) < 0x80)
                end++;
            out.append(text, pos, end - pos);
            pos = end;
            continue;
        }
        pos++;
        if (pos >= text.size())
            fail("unterminated string", start);
        const char e = text[pos++];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned code = parseHex4();
            if (code >= 0xD800 && code <= 0xDBFF && text.compare(pos, 2, "\\u") == 0) {
                const size_t back = pos;
                pos += 2;
                const unsigned low = parseHex4();
                if (low >= 0xDC00 && low <= 0xDFFF)
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                else
                    pos = back;
            }
            appendCodePoint(out, code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
            break;
        }
        default:
            // Both the backslash and the letter are already passed, so two back is the backslash.
            fail("bad escape", pos - 2);
        }
    }
}

// number := [ '-' ] ( '0' | digit19 { digit } ) [ '.' digit { digit } ]
//           [ ( 'e' | 'E' ) [ '+' | '-' ] digit { digit } ]
void JsonParser::parseNumber(CScriptVar* into)
{
    const size_t start = pos;
    auto digits = [&] {
        const size_t from = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            pos++;
        return pos - from;
    };
    if (pos < text.size() && text[pos] == '-')
        pos++;
    // A leading zero ends the whole part: in "012" the number is 0 and the caller then finds the 1
    // unexpected.
    if (pos < text.size() && text[pos] == '0') {
        pos++;
    } else if (digits() == 0) {
        unexpected();
    }
    if (pos < text.size() && text[pos] == '.') {
        pos++;
        if (digits() == 0)
            unexpected();
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        pos++;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            pos++;
        if (digits() == 0)
            unexpected();
    }
    // The grammar has been checked by now, so strtod sees only the slice read and none of the
    // other spellings it accepts, such as hex or "inf".
    library::setNumber(into, std::strtod(text.substr(start, pos - start).c_str(), nullptr));
}

// A word that is not quite one of the three is unexpected where it starts.
void JsonParser::parseLiteral(const char* word, CScriptVar* into)
{
    const std::string literal = word;
    // The position has not moved yet, so "nul" is reported at its n. A longer word such as "truex"
    // passes here and fails in the caller at the x.
    if (text.compare(pos, literal.size(), literal) != 0)
        unexpected();
    pos += literal.size();
    if (literal == "null")
        into->kindFlags = VK_NULL;
    else
        into->setInt(literal == "true");
}

namespace {

void nativeJsonParse(CScriptVar* scope, void*)
{
    // A local copy, because the parser keeps only a reference to its text.
    const std::string text = library::argument(scope, "text")->getString();
    CScriptVarRef result(new CScriptVar());
    // Filled apart from "return", which is rebound only when the whole text was read.
    JsonParser(text).parseInto(result.target);
    scope->lookupOrAddChild("return")->rebind(result.target);
}

} // namespace

void installJsonParser(CScriptEngine* engine)
{
    library::addHidden(engine, "function JSON.parse(text)", asNative<nativeJsonParse>, nullptr);
}

} // namespace veltscript
