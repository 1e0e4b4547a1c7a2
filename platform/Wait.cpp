#include "platform/Wait.h"

#include <poll.h>

namespace platform {

void waitForReadable(std::initializer_list<int> descriptors, int timeoutMs)
{
    pollfd watched[8];
    nfds_t count = 0;
    for (int fd : descriptors) {
        if (fd >= 0 && count < 8)
            watched[count++] = pollfd { fd, POLLIN, 0 };
    }
    if (timeoutMs < 0)
        timeoutMs = 0;
    // An interrupted wait just ends early; the loop comes round again.
    poll(watched, count, timeoutMs);
}

void waitForWritable(int descriptor, int timeoutMs)
{
    pollfd watched { descriptor, POLLOUT, 0 };
    poll(&watched, descriptor >= 0 ? 1 : 0, timeoutMs < 0 ? 0 : timeoutMs);
}

} // namespace platform
