// The script clock: the object Clock with the current calendar time in whole
// seconds and a time as local date-and-time text. A Date object was left out
// on purpose: its now() counts milliseconds, and script integers are 32 bits.

#include "script/Builtins.h"

#include <ctime>

namespace veltscript {

namespace {

// Seconds since 1970-01-01 00:00:00 UTC. A script integer holds them until
// January 2038.
void nativeClockSeconds(CScriptVar* scope, void*)
{
    scope->getReturnVar()->setInt(static_cast<int>(std::time(nullptr)));
}

// "YYYY-MM-DD HH:MM:SS" in the local time zone; "" for a time the C library
// cannot convert.
void nativeClockLocalText(CScriptVar* scope, void*)
{
    const std::time_t seconds = scope->getParameter("seconds")->getInt();
    std::tm local {};
    char text[32] = "";
    if (!localtime_r(&seconds, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        text[0] = '\0';
    scope->getReturnVar()->setString(text);
}

} // namespace

void installClock(CScriptEngine* engine)
{
    engine->addNative("function Clock.seconds()", asNative<nativeClockSeconds>, nullptr);
    engine->addNative("function Clock.localText(seconds)", asNative<nativeClockLocalText>, nullptr);
}

} // namespace veltscript
