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

void waitForAny(const std::vector<int>& readable, const std::vector<int>& writable, int timeoutMs)
{
    std::vector<pollfd> watched;
    for (int fd : readable)
        if (fd >= 0)
            watched.push_back(pollfd { fd, POLLIN, 0 });
    for (int fd : writable)
        if (fd >= 0)
            watched.push_back(pollfd { fd, POLLOUT, 0 });
    // An interrupted wait just ends early; the loop comes round again.
    poll(watched.data(), watched.size(), timeoutMs < 0 ? 0 : timeoutMs);
}

void waitForReadable(std::initializer_list<int> descriptors, int timeoutMs)
{
    waitForEither(descriptors, -1, timeoutMs);
}

void waitForWritable(int descriptor, int timeoutMs) { waitForEither({}, descriptor, timeoutMs); }

} // namespace platform
