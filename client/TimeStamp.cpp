#include "client/TimeStamp.h"

#include "common/StringUtil.h"
#include "platform/Clock.h"

std::string timeStamp()
{
    platform::LocalClock now = platform::localClock();
    return formatString("[%02d:%02d]", now.hour, now.minute);
}
