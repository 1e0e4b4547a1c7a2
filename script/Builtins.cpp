#include "script/Builtins.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/ArrayLibrary.h"
#include "script/DateLibrary.h"
#include "script/JsonParser.h"
#include "script/JsonWriter.h"
#include "script/LibrarySupport.h"
#include "script/NumberLibrary.h"
#include "script/ObjectLibrary.h"
#include "script/RegExpLibrary.h"
#include "script/StringLibrary.h"

namespace veltscript {

namespace {

// The one generator of the process: every interpreter draws from it, and
// nothing seeds it, so every run draws the same sequence.
uint32_t randomState = 1;

// 0 to 32767.
int drawRandom()
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From the starting
    // state 1 the first step gives 2745024, and its bits 16 to 30 make the first draw 41.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

// Going through signed char gives the same result whether or not plain char is signed: byte 0xE9
// is -23, not 233.
int signedByte(char byte) { return static_cast<signed char>(byte); }

std::string thisText(CScriptVar* scope) { return scope->getParameter("this")->getString(); }

void nativeEval(CScriptVar* scope, void* userdata)
{
    CScriptEngine* engine = static_cast<CScriptEngine*>(userdata);
    const std::string code = scope->getParameter("jsCode")->getString();
    // The very value of the last expression, not a copy of it.
    CScriptVarRef result = engine->evalExpressions(code);
    // Rebinds the return link itself, where the other natives write a value into the existing
    // return variable.
    scope->lookupOrAddChild("return")->rebind(result.target);
}

void nativeTrace(CScriptVar*, void* userdata)
{
    CScriptEngine* engine = static_cast<CScriptEngine*>(userdata);
    std::string tree;
    engine->getGlobalObject()->printTree("", "", tree);
    engine->writeOutput(tree);
}

void nativeObjectDump(CScriptVar* scope, void* userdata)
{
    std::string tree;
    scope->getParameter("this")->printTree("> ", "", tree);
    static_cast<CScriptEngine*>(userdata)->writeOutput(tree);
}

void nativeObjectClone(CScriptVar* scope, void*)
{
    scope->getReturnVar()->assignFrom(scope->getParameter("this"));
}

// Both ends can occur: a draw of 0 gives 0.0 and a draw of 32767 gives exactly 1.0.
void nativeMathRand(CScriptVar* scope, void*) { scope->getReturnVar()->setReal(drawRandom() / 32767.0); }

void nativeMathRandInt(CScriptVar* scope, void*)
{
    const int64_t min = scope->getParameter("min")->getInt();
    const int64_t max = scope->getParameter("max")->getInt();
    // In 64 bits, so that wide ranges (and INT_MIN to INT_MAX itself) cannot
    // overflow; for ranges that fit the 32-bit product the result is the same.
    const int64_t range = max - min + 1;
    // For 1 to 6 the range is 6: a draw of 16384 gives 1 + 98304 / 32767 = 4, while the top draw,
    // 32767, gives 7 and is cut back to 6 below. With min above max the sum always exceeds max, so
    // the result is max. One draw has 32768 values, so a wider range has numbers that never come
    // up.
    int64_t value = min + (drawRandom() * range) / 32767;
    if (value > max)
        value = max;
    scope->getReturnVar()->setInt(static_cast<int>(value));
}

void nativeCharToInt(CScriptVar* scope, void*)
{
    const std::string text = scope->getParameter("ch")->getString();
    scope->getReturnVar()->setInt(text.empty() ? 0 : signedByte(text[0]));
}

// from, when given, is where the search starts (clamped to the text).
void nativeStringIndexOf(CScriptVar* scope, void*)
{
    const std::string text = thisText(scope);
    const std::string search = scope->getParameter("search")->getString();
    const long long from = library::clampedPosition(scope->getParameter("from"), static_cast<long long>(text.size()), 0);
    const size_t at = text.find(search, size_t(from));
    scope->getReturnVar()->setInt(at == std::string::npos || at > INT_MAX ? -1 : static_cast<int>(at));
}

void nativeStringSubstring(CScriptVar* scope, void*)
{
    const std::string text = thisText(scope);
    const int64_t lo = scope->getParameter("lo")->getInt();
    const int64_t hi = scope->getParameter("hi")->getInt();
    // Nothing is clamped or swapped: an out-of-range pair gives "".
    const int64_t count = hi - lo;
    std::string result;
    // hi is exclusive: "hello" with 1 and 3 gives "el", while 3 and 1, or 2 and 6, give "".
    // Together the three tests keep lo below the size, so substr cannot throw.
    if (count > 0 && lo >= 0 && hi <= static_cast<int64_t>(text.size()))
        result = text.substr(static_cast<size_t>(lo), static_cast<size_t>(count));
    scope->getReturnVar()->setString(result);
}

void nativeStringCharAt(CScriptVar* scope, void*)
{
    const std::string text = thisText(scope);
    const int pos = scope->getParameter("pos")->getInt();
    std::string result;
    // The sign is tested first because a negative pos would turn into a huge size_t in the cast.
    if (pos >= 0 && static_cast<size_t>(pos) < text.size())
        result = text.substr(static_cast<size_t>(pos), 1);
    scope->getReturnVar()->setString(result);
}

// strtol with base 0 as a 32-bit long does it: values outside the range
// clamp to its limits.
int parseInteger(const std::string& text)
{
    // Base 0 lets the prefix choose the base: "0x1F" gives 31 and "010" gives 8. Parsing stops at
    // the first character that does not fit, so "12abc" gives 12 and "abc" gives 0.
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void nativeIntegerParseInt(CScriptVar* scope, void*)
{
    scope->getReturnVar()->setInt(parseInteger(scope->getParameter("str")->getString()));
}

// The character code of a one-byte text, not the value of a digit.
void nativeIntegerValueOf(CScriptVar* scope, void*)
{
    const std::string text = scope->getParameter("str")->getString();
    // So "7" gives 55, and "77" or an empty text gives 0.
    scope->getReturnVar()->setInt(text.size() == 1 ? signedByte(text[0]) : 0);
}

// Without an indent, the text this writer has always given; with one, the
// JSON text ES5 gives (JsonWriter.h).
void nativeJsonStringify(CScriptVar* scope, void*)
{
    std::string json;
    CScriptVar* indent = scope->getParameter("indent");
    if (!library::given(indent)) {
        scope->getParameter("obj")->appendJson(json, "");
    } else if (!JsonWriter(indentUnit(indent)).write(scope->getParameter("obj"), json)) {
        return;  // undefined: no JSON form
    }
    scope->getReturnVar()->setString(std::move(json));
}

} // namespace

void installBuiltins(CScriptEngine* engine)
{
    engine->addNative("function eval(jsCode)", asNative<nativeEval>, engine);
    engine->addNative("function trace()", asNative<nativeTrace>, engine);
    engine->addNative("function Object.dump()", asNative<nativeObjectDump>, engine);
    engine->addNative("function Object.clone()", asNative<nativeObjectClone>, nullptr);
    engine->addNative("function Math.rand()", asNative<nativeMathRand>, nullptr);
    engine->addNative("function Math.randInt(min, max)", asNative<nativeMathRandInt>, nullptr);
    engine->addNative("function charToInt(ch)", asNative<nativeCharToInt>, nullptr);
    engine->addNative("function String.indexOf(search, from?)", asNative<nativeStringIndexOf>, nullptr);
    engine->addNative("function String.substring(lo,hi)", asNative<nativeStringSubstring>, nullptr);
    engine->addNative("function String.charAt(pos)", asNative<nativeStringCharAt>, nullptr);
    engine->addNative("function Integer.parseInt(str)", asNative<nativeIntegerParseInt>, nullptr);
    engine->addNative("function Integer.valueOf(str)", asNative<nativeIntegerValueOf>, nullptr);
    engine->addNative("function JSON.stringify(obj, replacer, indent?)", asNative<nativeJsonStringify>, nullptr);
    // The standard library beyond them, each function out of enumeration.
    installStringLibrary(engine);
    installArrayLibrary(engine);
    installNumberLibrary(engine);
    installObjectLibrary(engine);
    installJsonParser(engine);
    installDateLibrary(engine);
    installRegExpLibrary(engine);
}

} // namespace veltscript
