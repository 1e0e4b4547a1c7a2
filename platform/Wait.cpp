#include "platform/Wait.h"

#include <poll.h>

namespace platform {

void waitForEither(std::initializer_list<int> readable, int writable, int timeoutMs)
{
    pollfd watched[8];
    nfds_t count = 0;
    for (int fd : readable) {
        if (fd >= 0 && count < 7)
            watched[count++] = pollfd { fd, POLLIN, 0 };
    }
    if (writable >= 0)
        watched[count++] = pollfd { writable, POLLOUT, 0 };
    if (timeoutMs < 0)
        timeoutMs = 0;
    // An interrupted wait just ends early; the loop comes round again.
    poll(watched, count, timeoutMs);
}

void waitForReadable(std::initializer_list<int> descriptors, int timeoutMs)
{
    waitForEither(descriptors, -1, timeoutMs);
}

void waitForWritable(int descriptor, int timeoutMs) { waitForEither({}, descriptor, timeoutMs); }

} // namespace platform
