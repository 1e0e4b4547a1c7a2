// Date: milliseconds since 1970 UTC as a double (they do not fit the
// script integers), calendar fields in local time (the TZ setting), the ISO
// text in UTC. The Clock stays beside it for whole seconds.
#include "script/DateLibrary.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "script/LibrarySupport.h"

namespace veltscript {

using namespace library;

namespace {

// Where a Date object keeps its time: a hidden member, out of dumps.
const std::string TimeMember = "[[time]]";

double nowInMilliseconds()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// ES5 limits a time to 8.64e15 ms either side of 1970.
double timeClip(double ms)
{
    if (!std::isfinite(ms) || std::fabs(ms) > 8.64e15)
        return NAN;
    return std::trunc(ms) + 0.0;
}

double timeOf(CScriptVar* date)
{
    CScriptVarRef* time = date->lookupChild(TimeMember);
    return time ? time->target->getReal() : NAN;
}

void nativeNow(CScriptVar* scope, void*) { setNumber(scope->getReturnVar(), nowInMilliseconds()); }

void nativeGetTime(CScriptVar* scope, void*) { setNumber(scope->getReturnVar(), timeOf(thisValue(scope))); }

// The calendar fields of the time in local time; false for a time the C
// library cannot convert (or NaN).
bool localFields(CScriptVar* scope, std::tm& fields)
{
    const double ms = timeOf(thisValue(scope));
    if (std::isnan(ms))
        return false;
    const std::time_t seconds = static_cast<std::time_t>(std::floor(ms / 1000));
    return localtime_r(&seconds, &fields) != nullptr;
}

template <int (*Field)(const std::tm&)>
void localField(CScriptVar* scope, void*)
{
    std::tm fields {};
    if (localFields(scope, fields))
        scope->getReturnVar()->setInt(Field(fields));
    else
        scope->getReturnVar()->setReal(NAN);
}

int fullYear(const std::tm& t) { return t.tm_year + 1900; }
int month(const std::tm& t) { return t.tm_mon; }
int dayOfMonth(const std::tm& t) { return t.tm_mday; }
int weekday(const std::tm& t) { return t.tm_wday; }
int hours(const std::tm& t) { return t.tm_hour; }
int minutes(const std::tm& t) { return t.tm_min; }
int seconds(const std::tm& t) { return t.tm_sec; }

void nativeGetMilliseconds(CScriptVar* scope, void*)
{
    const double ms = timeOf(thisValue(scope));
    setNumber(scope->getReturnVar(), std::isnan(ms) ? NAN : ms - 1000 * std::floor(ms / 1000));
}

// "2024-01-31T12:00:00.000Z"; an invalid time is a script error, as ES5's
// RangeError.
void nativeToISOString(CScriptVar* scope, void*)
{
    const double ms = timeOf(thisValue(scope));
    std::tm fields {};
    const std::time_t whole = std::isnan(ms) ? 0 : static_cast<std::time_t>(std::floor(ms / 1000));
    if (std::isnan(ms) || !gmtime_r(&whole, &fields))
        raise("Invalid time value");
    const int milliseconds = static_cast<int>(ms - 1000 * std::floor(ms / 1000));
    char text[48];
    const long long year = fields.tm_year + 1900LL;
    const char* form = year >= 0 && year <= 9999 ? "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ"
                                                 : "%+07lld-%02d-%02dT%02d:%02d:%02d.%03dZ";
    std::snprintf(text, sizeof text, form, year, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                  fields.tm_sec, milliseconds);
    scope->getReturnVar()->setString(text);
}

} // namespace

void setDateTime(CScriptVar* date, CScriptVar* time)
{
    const double ms = given(time) ? timeClip(toNumber(time)) : nowInMilliseconds();
    CScriptVarRef* entry = date->lookupChild(TimeMember);
    if (!entry)
        entry = date->appendChild(TimeMember, nullptr);
    entry->listed = false;
    entry->rebind(new CScriptVar(ms));
}

namespace {

// new Date() and new Date(ms) give the new object its time; Date() called
// as a function gives the current time's ISO text.
void nativeDate(CScriptVar* scope, void* userdata)
{
    CScriptVar* date = thisValue(scope);
    if (date->isObject()) {
        setDateTime(date, argument(scope, "time"));
        return;
    }
    CScriptVarRef now(new CScriptVar("", VK_OBJECT));
    CScriptVarRef current(new CScriptVar());  // undefined: the current time
    setDateTime(now.target, current.target);
    scope->setChild("this", now.target);
    nativeToISOString(scope, userdata);
}

} // namespace

void installDateLibrary(CScriptEngine* engine)
{
    addHiddenCall(engine, "Date", "time", asNative<nativeDate>, nullptr);
    addHidden(engine, "function Date.now()", asNative<nativeNow>, nullptr);
    addHidden(engine, "function Date.getTime()", asNative<nativeGetTime>, nullptr);
    addHidden(engine, "function Date.getFullYear()", asNative<localField<fullYear>>, nullptr);
    addHidden(engine, "function Date.getMonth()", asNative<localField<month>>, nullptr);
    addHidden(engine, "function Date.getDate()", asNative<localField<dayOfMonth>>, nullptr);
    addHidden(engine, "function Date.getDay()", asNative<localField<weekday>>, nullptr);
    addHidden(engine, "function Date.getHours()", asNative<localField<hours>>, nullptr);
    addHidden(engine, "function Date.getMinutes()", asNative<localField<minutes>>, nullptr);
    addHidden(engine, "function Date.getSeconds()", asNative<localField<seconds>>, nullptr);
    addHidden(engine, "function Date.getMilliseconds()", asNative<nativeGetMilliseconds>, nullptr);
    addHidden(engine, "function Date.toISOString()", asNative<nativeToISOString>, nullptr);
}

} // namespace veltscript
