/*
 * Turns script arguments into numbers and positions, writes numbers as text, registers hidden
 * members and moves array elements for the natives. Conversion runs in layers: toNumber hands
 * strings to parseNumberText, toInteger clamps what toNumber gives, and the position helpers and
 * splitLimit narrow that again. Registration works on the global object and marks what it appends
 * there as unlisted. Array work has two stages: HeldElements first takes its own entry for each
 * value, and only then does replaceElements or newArray write to a list. Limits are checked before
 * the work they guard, and a breach leaves by exception.
 */
#include "script/LibrarySupport.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "script/ScriptMemory.h"
#include "script/TreeEvaluator.h"

namespace veltscript {
namespace library {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A number literal as ES5's Number(text) reads it: decimal with fraction
// and exponent, 0x hexadecimal, Infinity; nothing else may follow.
double parseNumberText(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        begin++;
    while (end > begin && isSpace(text[end - 1]))
        end--;
    // Blank text counts as 0, and leaving here also means that body[0] below exists.
    if (begin == end)
        return 0;
    std::string body = text.substr(begin, end - begin);
    // At least one digit must follow the prefix. "0x" alone and a signed "-0x10" go on to the
    // character check below, where the x makes them NaN.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        double value = 0;
        for (size_t i = 2; i < body.size(); i++) {
            const int digit = digitValue(body[i]);
            // digitValue gives 99 for a byte that is no digit, so one comparison rejects both "g"
            // and punctuation. "0x1F" becomes 1 * 16 + 15 = 31.
            if (digit >= 16)
                return NAN;
            value = value * 16 + digit;
        }
        return value;
    }
    size_t signLength = body[0] == '+' || body[0] == '-' ? 1 : 0;
    if (body.compare(signLength, std::string::npos, "Infinity") == 0)
        return body[0] == '-' ? -INFINITY : INFINITY;
    // strtod would also take "inf", "nan" and hexadecimal floats.
    for (size_t i = signLength; i < body.size(); i++) {
        char c = body[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return NAN;
    }
    char* stop = nullptr;
    double value = std::strtod(body.c_str(), &stop);
    // The character check lets "1e" and "1.2.3" through, but strtod stops before their end, so
    // they are NaN too.
    return stop == body.c_str() + body.size() ? value : NAN;
}

} // namespace

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than the highest base, 36, so that a caller needs only the test digit < base.
    return 99;
}

double toNumber(CScriptVar* value)
{
    if (value->isInt())
        return value->intValue;
    if (value->isDouble())
        return value->realValue;
    if (value->isNull())
        return 0;
    if (value->isString())
        return parseNumberText(value->textValue);
    return NAN;
}

long long toInteger(CScriptVar* value)
{
    if (value->isInt())
        return value->intValue;
    double number = toNumber(value);
    if (std::isnan(number))
        return 0;
    // The clamp comes before the casts because converting a double outside the range of long long
    // is undefined; the infinities end here as well.
    constexpr double Largest = 9007199254740992.0;
    if (number > Largest)
        return static_cast<long long>(Largest);
    if (number < -Largest)
        return -static_cast<long long>(Largest);
    return static_cast<long long>(number);
}

long long relativePosition(CScriptVar* value, long long length, long long fallback)
{
    if (!given(value))
        return fallback;
    long long position = toInteger(value);
    // With length 5, -2 becomes 3 and -9 becomes 0. The sum cannot overflow, since toInteger stays
    // within 2^53.
    if (position < 0)
        position = position + length < 0 ? 0 : position + length;
    return position > length ? length : position;
}

long long clampedPosition(CScriptVar* value, long long length, long long fallback)
{
    if (!given(value))
        return fallback;
    const long long position = toInteger(value);
    return position < 0 ? 0 : position > length ? length : position;
}

long long splitLimit(CScriptVar* limit)
{
    // -1 marks a limit left out and joins the values out of range below. A limit of 0 stays 0, and
    // so does one that reads as NaN.
    const long long value = given(limit) ? toInteger(limit) : -1;
    return value < 0 || value > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : value;
}

CScriptVarRef callBack(CScriptEngine* engine, CScriptVar* function, CScriptVar* thisValue,
                       std::initializer_list<CScriptVar*> arguments)
{
    return engine->treeEvaluator->callFromNative(function, thisValue, arguments.begin(), arguments.size());
}

void setNumber(CScriptVar* result, double number)
{
    // NaN fails each comparison and the infinities fail the range, so they go to setReal. The
    // range is tested before the cast, which would be undefined outside it.
    if (number >= INT_MIN && number <= INT_MAX && number == std::floor(number))
        result->setInt(static_cast<int>(number));
    else
        result->setReal(number);
}

std::string numberText(double number)
{
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number < 0 ? "-Infinity" : "Infinity";
    if (number == 0)
        return "0";
    // The shortest of %.*e's forms that reads back as the same double.
    char buffer[40];
    // Precision counts the digits after the point, so the last round has 17 significant digits,
    // which is enough for any double to read back unchanged.
    for (int precision = 0; precision < 17; precision++) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, number);
        if (std::strtod(buffer, nullptr) == number)
            break;
    }
    std::string form = buffer;
    std::string sign = form[0] == '-' ? "-" : "";
    if (!sign.empty())
        form.erase(0, 1);
    // 2.5 arrives as "2.5e+00": the digits become "25", n is 1 and k is 2. The value is 0.digits
    // times ten to the power n, and the sign has been set aside.
    const size_t e = form.find('e');
    std::string digits = form.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1);  // the point
    const int n = std::atoi(form.c_str() + e + 1) + 1;  // the point goes after n digits
    const int k = static_cast<int>(digits.size());
    // Whole numbers, filled up with zeros: 100 is "1e+02", so k = 1, n = 3 and two zeros follow
    // the 1.
    if (k <= n && n <= 21)
        return sign + digits + std::string(size_t(n - k), '0');
    if (0 < n && n <= 21)
        return sign + digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    // Small fractions: 0.05 has the digit 5 and n = -1, which gives "0." + "0" + "5". 1e-7 has n =
    // -6 and falls through to the exponent form.
    if (-6 < n && n <= 0)
        return sign + "0." + std::string(size_t(-n), '0') + digits;
    std::string mantissa = digits.substr(0, 1) + (k > 1 ? "." + digits.substr(1) : "");
    return sign + mantissa + "e" + (n - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(n - 1));
}

void raise(const std::string& text)
{
    // Thrown as a pointer, so a handler has to catch CScriptException* and owns the object from
    // then on.
    throw new CScriptException(text);
}

void checkTextRoom(size_t bytes)
{
    if (bytes > MAX_STRING_LENGTH)
        raise("String too long");
    scriptmemory::checkRoomFor(bytes);
}

namespace {

// The object named by the path before the last dot of a dotted name, made
// hidden where it does not exist yet.
void hidePathObjects(CScriptEngine* engine, const std::string& dottedName)
{
    CScriptVar* base = engine->getGlobalObject();
    size_t start = 0;
    // Only parts followed by a dot are visited: "A.b.c" walks or makes A and A.b and leaves c to
    // the caller.
    for (size_t dot = dottedName.find('.'); dot != std::string::npos; dot = dottedName.find('.', start)) {
        const std::string part = dottedName.substr(start, dot - start);
        CScriptVarRef* entry = base->lookupChild(part);
        if (!entry) {
            entry = base->appendChild(part, new CScriptVar("", VK_OBJECT));
            entry->listed = false;
        }
        base = entry->target;
        start = dot + 1;
    }
}

} // namespace

void addHidden(CScriptEngine* engine, const std::string& descriptor, NativeFunction fn, void* userdata)
{
    // "function A.b(x, y?)": the name lies between the keyword and '('.
    const size_t nameStart = descriptor.find(' ') + 1;
    const std::string dottedName = descriptor.substr(nameStart, descriptor.find('(') - nameStart);
    // The path comes first, so that its new objects are already unlisted when the engine registers
    // the function under them.
    hidePathObjects(engine, dottedName);
    engine->addNative(descriptor, fn, userdata, false);
}

void addHiddenCall(CScriptEngine* engine, const std::string& objectName, const std::string& parameter,
                   NativeFunction fn, void* userdata)
{
    // The braces select the overload with the initializer list, as const char* fits it without a
    // conversion to std::string; the call does not come back here.
    addHiddenCall(engine, objectName, {parameter.c_str()}, fn, userdata);
}

void addHiddenCall(CScriptEngine* engine, const std::string& objectName, std::initializer_list<const char*> parameters,
                   NativeFunction fn, void* userdata)
{
    CScriptVar* function = new CScriptVar("", VK_FUNCTION | VK_NATIVE);
    function->nativeFn = fn;
    function->nativeData = userdata;
    for (const char* parameter : parameters)
        function->appendChild(parameter, nullptr)->optionalParameter = true;
    addHiddenValue(engine, objectName, CALL_MEMBER, function);
}

void addHiddenValue(CScriptEngine* engine, const std::string& objectName, const std::string& name, CScriptVar* value)
{
    CScriptVar* global = engine->getGlobalObject();
    // The name is looked up whole, directly in the global object; dots in it are not split as
    // hidePathObjects does.
    CScriptVarRef* object = global->lookupChild(objectName);
    if (!object) {
        object = global->appendChild(objectName, new CScriptVar("", VK_OBJECT));
        object->listed = false;
    }
    object->target->appendChild(name, value)->listed = false;
}

HeldElements::HeldElements(CScriptVar* array)
{
    const int length = array->elementCount();
    // Every slot starts as null, so an index for which the walk finds no child remains a hole.
    entries_.assign(size_t(length), nullptr);
    for (CScriptVarRef* r = array->firstRef; r; r = r->nextRef) {
        int index = arrayIndexOf(r->entryName);
        // Lookups take the first child of a name.
        if (index >= 0 && index < length && !entries_[size_t(index)])
            entries_[size_t(index)] = new CScriptVarRef(r->target);
    }
}

HeldElements::~HeldElements()
{
    for (CScriptVarRef* entry : entries_)
        delete entry;
}

void HeldElements::append(CScriptVar* value)
{
    // The check and the null slot come before the new entry: if the vector cannot grow, no entry
    // has been made that nobody would delete.
    checkMemory();
    entries_.push_back(nullptr);
    if (value)
        entries_.back() = new CScriptVarRef(value);
}

void Retirement::retire(CScriptVar* owner, CScriptVarRef* entry)
{
    // The holder is made at the first retired entry, so a native that retires nothing adds nothing
    // to the engine's list. Later entries share it.
    if (!holder) {
        holder = new CScriptVar("", VK_OBJECT);
        engine->retiredEntries.push_back(holder->incRef());
    }
    holder->adoptChild(owner->releaseChild(entry));
}

// The entries of indexes that stay are rebound, so that the list keeps its
// entries and nothing is searched for again; the others are retired from
// the end of the list backwards, where taking one out costs nothing.
void replaceElements(CScriptEngine* engine, CScriptVar* array, const HeldElements& values)
{
    Retirement retirement(engine);
    std::vector<CScriptVarRef*> slots(values.size(), nullptr);
    for (CScriptVarRef* r = array->lastRef; r;) {
        // Read before retire, which takes r out of this list and puts it into the holder's.
        CScriptVarRef* previous = r->prevRef;
        const int index = arrayIndexOf(r->entryName);
        if (index >= 0 && size_t(index) < values.size() && values.at(size_t(index)))
            slots[size_t(index)] = r;  // walking backwards, the first of a name wins
        else if (index >= 0)
            retirement.retire(array, r);
        r = previous;
    }
    for (size_t i = 0; i < values.size(); i++) {
        checkMemory();
        // A hole needs no work here, because the walk above has retired any child of that index.
        // With elements 0 to 2 and the values x and a hole, 2 and 1 are retired and 0 is rebound
        // to x.
        if (!values.at(i))
            continue;
        if (slots[i])
            slots[i]->rebind(values.at(i));
        else
            array->appendChild(std::to_string(i), values.at(i));
    }
}

CScriptVarRef newArray(const HeldElements& values)
{
    CScriptVarRef array(new CScriptVar("", VK_ARRAY));
    for (size_t i = 0; i < values.size(); i++) {
        checkMemory();
        if (values.at(i))
            array.target->appendChild(std::to_string(i), values.at(i));
    }
    return array;
}

} // namespace library
} // namespace veltscript
