/*
 * Formats local time as zero-padded text; each function reads the clock once, so all the fields of
 * a stamp belong to one moment.
 */
#include "client/TimeStamp.h"

#include "common/StringUtil.h"
#include "platform/Clock.h"

std::string timeStamp()
{
    platform::LocalClock now = platform::localClock();
    return formatString("[%02d:%02d]", now.hour, now.minute);
}

std::string dateTimeStamp()
{
    platform::LocalClock now = platform::localClock();
    return formatString("[%04d-%02d-%02d %02d:%02d:%02d]", now.year, now.month, now.day, now.hour, now.minute,
        now.second);
}
