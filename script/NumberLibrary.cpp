// Math beside rand and randInt, and the conversions between numbers and
// texts. Results that are whole numbers in the integer range are integers
// (setNumber), so that Math.floor(7 / 2) + 1 is the integer 4.
#include "script/NumberLibrary.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "script/LibrarySupport.h"

namespace veltscript {

using namespace library;

namespace {

// The name must be spelled as in the descriptor given to addHidden, since parameters are found by
// name in the call's scope.
double number(CScriptVar* scope, const char* name) { return toNumber(argument(scope, name)); }

// One native for each function of one argument: F is fixed at compile time, so userdata is not
// needed. The parameter must be called x in the descriptor.
template <double (*F)(double)>
void unaryMath(CScriptVar* scope, void*)
{
    setNumber(scope->getReturnVar(), F(number(scope, "x")));
}

// ES5 rounds halves up, toward +Infinity: -2.5 gives -2.
double roundHalfUp(double x)
{
    if (std::isnan(x) || std::isinf(x))
        return x;
    // For -2.5, down is -3 and the difference 0.5, so the result is -2. Adding 0.5 before the
    // floor would differ: for the largest double below 0.5 that sum rounds to 1.
    const double down = std::floor(x);
    return x - down >= 0.5 ? down + 1 : down;
}

double absolute(double x) { return std::fabs(x); }

void nativePow(CScriptVar* scope, void*)
{
    setNumber(scope->getReturnVar(), std::pow(number(scope, "x"), number(scope, "y")));
}

void nativeAtan2(CScriptVar* scope, void*)
{
    setNumber(scope->getReturnVar(), std::atan2(number(scope, "y"), number(scope, "x")));
}

// The same names as in the descriptors of Math.min and Math.max; both lists have to change
// together, and arguments beyond these names are not read.
const char* const listNames[] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"};

// Math.min and Math.max over the arguments given: NaN if any is NaN.
template <bool Larger>
void extreme(CScriptVar* scope, void*)
{
    // The start value loses to any finite number, and it is the result when no argument was given:
    // Math.max() is -Infinity.
    double best = Larger ? -INFINITY : INFINITY;
    for (const char* name : listNames) {
        CScriptVar* value = argument(scope, name);
        if (!given(value))
            continue;
        const double x = toNumber(value);
        // NaN has to be caught by itself, because it fails both comparisons below and would
        // otherwise be passed over.
        if (std::isnan(x)) {
            best = NAN;
            break;
        }
        if (Larger ? x > best : x < best)
            best = x;
    }
    setNumber(scope->getReturnVar(), best);
}

// In [0, 1) with 53 random bits, drawn from the system's source each time:
// a quiz must not ask the same questions after every start.
void nativeRandom(CScriptVar* scope, void*)
{
    std::random_device source;
    // Two draws of 32 bits make 64, and the shift keeps the upper 53, which a double holds
    // exactly. The largest quotient is (2^53 - 1) / 2^53, so 1 is not reached.
    const uint64_t bits = (uint64_t(source()) << 32 | source()) >> 11;
    scope->getReturnVar()->setReal(double(bits) / 9007199254740992.0);
}

bool isSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ES5's parseInt: white space, a sign, "0x" for base 16 when the radix is
// 16 or left out, then the digits that fit; none is NaN.
void nativeParseInt(CScriptVar* scope, void*)
{
    const std::string text = argument(scope, "string")->getString();
    long long radix = toInteger(argument(scope, "radix"));
    size_t i = 0;
    while (i < text.size() && isSpaceByte(text[i]))
        i++;
    // Only noted here and applied at the end, so the digits are gathered as a positive number.
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        i++;
    // Looked for after the sign, so "-0x1F" is read as -31. The prefix is skipped only for radix 0
    // or 16; with radix 10 the same text stops at the x and gives 0.
    const bool hexPrefix = i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    if ((radix == 0 || radix == 16) && hexPrefix) {
        radix = 16;
        i += 2;
    }
    // 0 stands for a radix left out, which toInteger makes of undefined. It becomes 10 only after
    // the prefix had its chance to choose 16.
    if (radix == 0)
        radix = 10;
    if (radix < 2 || radix > 36) {
        scope->getReturnVar()->setReal(NAN);
        return;
    }
    double value = 0;
    size_t start = i;
    // Reading ends at the first byte that is no digit of this radix: "12px" gives 12. The sum is a
    // double, so a long text loses precision instead of overflowing.
    for (; i < text.size() && digitValue(text[i]) < radix; i++)
        value = value * double(radix) + digitValue(text[i]);
    // No digit was read, as in "px", or in "0x" with nothing after the prefix.
    if (i == start) {
        scope->getReturnVar()->setReal(NAN);
        return;
    }
    setNumber(scope->getReturnVar(), negative ? -value : value);
}

// The longest start of the text (after white space) that is a decimal
// number or Infinity; none is NaN.
void nativeParseFloat(CScriptVar* scope, void*)
{
    const std::string text = argument(scope, "string")->getString();
    size_t i = 0;
    while (i < text.size() && isSpaceByte(text[i]))
        i++;
    size_t j = i;
    if (j < text.size() && (text[j] == '-' || text[j] == '+'))
        j++;
    // j is at most text.size(), which compare accepts, so empty text is no special case. What
    // follows the word is ignored.
    if (text.compare(j, 8, "Infinity") == 0) {
        scope->getReturnVar()->setReal(text[i] == '-' ? -INFINITY : INFINITY);
        return;
    }
    // Digits on both sides of the point are counted together: "5." and ".5" are numbers, a lone
    // "." is not.
    size_t digits = 0;
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; j++)
        digits++;
    if (j < text.size() && text[j] == '.') {
        for (j++; j < text.size() && text[j] >= '0' && text[j] <= '9'; j++)
            digits++;
    }
    if (digits == 0) {
        scope->getReturnVar()->setReal(NAN);
        return;
    }
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
        // k looks ahead and j moves only once a digit of the exponent is found, so "1.5e+" is read
        // as 1.5.
        size_t k = j + 1;
        if (k < text.size() && (text[k] == '-' || text[k] == '+'))
            k++;
        if (k < text.size() && text[k] >= '0' && text[k] <= '9') {
            for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; k++) {
            }
            j = k;
        }
    }
    // strtod sees only the part matched above. Given the whole text it would read "0x10" as 16,
    // where the scan stops after the 0.
    setNumber(scope->getReturnVar(), std::strtod(text.substr(i, j - i).c_str(), nullptr));
}

// The value is converted first, so isNaN("abc") is 1 and isNaN("") is 0.
void nativeIsNaN(CScriptVar* scope, void*) { scope->getReturnVar()->setInt(std::isnan(number(scope, "value"))); }
void nativeIsFinite(CScriptVar* scope, void*) { scope->getReturnVar()->setInt(std::isfinite(number(scope, "value"))); }

void nativeNumber(CScriptVar* scope, void*)
{
    CScriptVar* value = argument(scope, "value");
    // The test for a missing argument is needed because toNumber makes NaN of undefined, whereas
    // Number() is 0.
    setNumber(scope->getReturnVar(), given(value) ? toNumber(value) : 0);
}

// The text of a number in a radix from 2 to 36: the whole part, then up to
// 52 digits of the fraction.
std::string radixText(double x, int radix)
{
    if (std::isnan(x) || std::isinf(x))
        return numberText(x);
    const bool negative = x < 0;
    x = std::fabs(x);
    double whole = std::floor(x);
    double fraction = x - whole;
    std::string digits;
    // The digits come out lowest first and are put in front. The loop runs at least once, so that
    // 0 gives "0" and 0.5 has a digit before the point.
    do {
        const int d = static_cast<int>(std::fmod(whole, radix));
        digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[d]);
        whole = std::floor(whole / radix);
    } while (whole > 0);
    if (fraction > 0) {
        digits += '.';
        // Each round moves one digit in front of the point. 2.5 in radix 2 has the whole part
        // "10", then 0.5 * 2 = 1 adds the digit 1 and leaves nothing: "10.1". The bound ends
        // fractions that would run on.
        for (int i = 0; i < 52 && fraction > 0; i++) {
            fraction *= radix;
            const int d = static_cast<int>(fraction);
            digits += "0123456789abcdefghijklmnopqrstuvwxyz"[d];
            fraction -= d;
        }
    }
    return negative ? "-" + digits : digits;
}

// toString on any value: a number in the radix asked for (10: as ES5
// writes it, so 2.5 is "2.5"), an array as join(","), an object as ES5
// names it, everything else its text.
void nativeToString(CScriptVar* scope, void*)
{
    CScriptVar* value = thisValue(scope);
    CScriptVar* radixArgument = argument(scope, "radix");
    if (value->isInt() || value->isDouble()) {
        // The default applies only to a radix left out. One that reads as NaN becomes 0 and is an
        // error below.
        const long long radix = given(radixArgument) ? toInteger(radixArgument) : 10;
        if (radix < 2 || radix > 36)
            raise("toString() radix must be between 2 and 36");
        const double x = value->getReal();
        scope->getReturnVar()->setString(radix == 10 ? numberText(x) : radixText(x, static_cast<int>(radix)));
        return;
    }
    if (value->isArray()) {
        std::string joined;
        const int n = value->elementCount();
        for (int i = 0; i < n; i++) {
            if (i > 0)
                joined += ',';
            CScriptVarRef* element = value->lookupChild(std::to_string(i));
            // Holes, undefined and null add no text but keep their comma: 1, null, 3 gives "1,,3".
            if (element && !element->target->isUndefined() && !element->target->isNull())
                joined += element->target->getString();
            // Checked after every element, so an array that joins to too long a text fails on the
            // way and not at the end.
            checkTextRoom(joined.size());
        }
        scope->getReturnVar()->setString(std::move(joined));
        return;
    }
    if (value->isObject()) {
        scope->getReturnVar()->setString("[object Object]");
        return;
    }
    scope->getReturnVar()->setString(value->isFunction() ? value->toSourceText() : value->getString());
}

void nativeToFixed(CScriptVar* scope, void*)
{
    const double x = toNumber(thisValue(scope));
    // Left out, digits is undefined, which toInteger reads as 0.
    const long long digits = toInteger(argument(scope, "digits"));
    if (digits < 0 || digits > 20)
        raise("toFixed() digits argument must be between 0 and 20");
    // Besides giving large numbers their exponent form, this bounds the text for the buffer below:
    // a sign, 21 digits, the point and 20 decimals are 43 characters.
    if (std::isnan(x) || std::fabs(x) >= 1e21) {
        scope->getReturnVar()->setString(numberText(x));
        return;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(digits), x);
    scope->getReturnVar()->setString(buffer);
}

// String(value): the text of the value, as toString gives it.
void nativeString(CScriptVar* scope, void* userdata)
{
    // nativeToString reads its subject from "this", so the argument is put there first. userdata
    // is passed on only to fit the signature.
    scope->setChild("this", argument(scope, "value"));
    nativeToString(scope, userdata);
}

// These wrappers give unaryMath plain functions from double to double as template arguments, where
// the names in std are overloaded.
double floorOf(double x) { return std::floor(x); }
double ceilOf(double x) { return std::ceil(x); }
double sqrtOf(double x) { return std::sqrt(x); }
double logOf(double x) { return std::log(x); }
double expOf(double x) { return std::exp(x); }
double sinOf(double x) { return std::sin(x); }
double cosOf(double x) { return std::cos(x); }
double tanOf(double x) { return std::tan(x); }
double atanOf(double x) { return std::atan(x); }

} // namespace

void installNumberLibrary(CScriptEngine* engine)
{
    // The names in a descriptor are the keys the natives look their arguments up by, so renaming
    // one here means renaming it in the native too. A question mark marks a parameter that may be
    // left out.
    addHidden(engine, "function Math.floor(x)", asNative<unaryMath<floorOf>>, nullptr);
    addHidden(engine, "function Math.ceil(x)", asNative<unaryMath<ceilOf>>, nullptr);
    addHidden(engine, "function Math.round(x)", asNative<unaryMath<roundHalfUp>>, nullptr);
    addHidden(engine, "function Math.abs(x)", asNative<unaryMath<absolute>>, nullptr);
    addHidden(engine, "function Math.sqrt(x)", asNative<unaryMath<sqrtOf>>, nullptr);
    addHidden(engine, "function Math.log(x)", asNative<unaryMath<logOf>>, nullptr);
    addHidden(engine, "function Math.exp(x)", asNative<unaryMath<expOf>>, nullptr);
    addHidden(engine, "function Math.sin(x)", asNative<unaryMath<sinOf>>, nullptr);
    addHidden(engine, "function Math.cos(x)", asNative<unaryMath<cosOf>>, nullptr);
    addHidden(engine, "function Math.tan(x)", asNative<unaryMath<tanOf>>, nullptr);
    addHidden(engine, "function Math.atan(x)", asNative<unaryMath<atanOf>>, nullptr);
    // y comes first, as in std::atan2; the native reads both by name, so this order alone decides
    // which argument is which.
    addHidden(engine, "function Math.atan2(y, x)", asNative<nativeAtan2>, nullptr);
    addHidden(engine, "function Math.pow(x, y)", asNative<nativePow>, nullptr);
    addHidden(engine, "function Math.min(v0?, v1?, v2?, v3?, v4?, v5?, v6?, v7?)", asNative<extreme<false>>, nullptr);
    addHidden(engine, "function Math.max(v0?, v1?, v2?, v3?, v4?, v5?, v6?, v7?)", asNative<extreme<true>>, nullptr);
    addHidden(engine, "function Math.random()", asNative<nativeRandom>, nullptr);
    addHiddenValue(engine, "Math", "PI", new CScriptVar(M_PI));
    addHiddenValue(engine, "Math", "E", new CScriptVar(M_E));
    addHidden(engine, "function parseInt(string, radix?)", asNative<nativeParseInt>, nullptr);
    addHidden(engine, "function parseFloat(string)", asNative<nativeParseFloat>, nullptr);
    addHidden(engine, "function isNaN(value)", asNative<nativeIsNaN>, nullptr);
    addHidden(engine, "function isFinite(value)", asNative<nativeIsFinite>, nullptr);
    addHidden(engine, "function Number(value?)", asNative<nativeNumber>, nullptr);
    addHidden(engine, "function Object.toString(radix?)", asNative<nativeToString>, nullptr);
    // String becomes a callable object and not a plain function, so the global of that name can
    // carry other members beside the call.
    addHiddenCall(engine, "String", "value", asNative<nativeString>, nullptr);
    addHidden(engine, "function Object.toFixed(digits?)", asNative<nativeToFixed>, nullptr);
}

} // namespace veltscript
