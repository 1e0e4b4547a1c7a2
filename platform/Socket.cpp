/*
 * Owns one non-blocking IPv4 TCP descriptor, with -1 in fd_ marking an empty socket. connectTcp()
 * waits: it looks the host up, starts the connect and polls for its end, all against one deadline.
 * startConnect(), connectError() and connectFailureText() are the steps it shares with
 * ConnectAttempt, which does the waiting elsewhere. receive() and send() make at most one system
 * call each and tell through IoResult whether to go on, retry later or give up.
 */
#include "platform/Socket.h"

#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Never negative, because poll takes a negative timeout as a wait without end.
int millisecondsLeft(Deadline deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for a connect in progress to end, or the deadline; 0 when connected,
// else the error.
int finishConnect(const Socket& socket, Deadline deadline)
{
    // The time left is worked out anew on each round, so repeated signals cannot stretch the wait
    // past the deadline.
    for (;;) {
        pollfd entry { socket.descriptor(), POLLOUT, 0 };
        int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (ready == 0)
            return ETIMEDOUT;
        // Writable means only that the connect has ended; the socket's pending error tells whether
        // it succeeded.
        return socket.connectError();
    }
}

// Errors after which the connection is still usable. An interrupted call is reported as
// WouldBlock, leaving the retry to the caller.
bool isTransient(int error)
{
    return error == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

Socket::~Socket() { close(); }

// The source gives up its descriptor, so just one of the two closes it.
Socket::Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without this check, moving a socket onto itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Socket Socket::connectTcp(const char* host, int port, int timeLimitMs, std::string& failure)
{
    // Taken before the look-up, so the connect gets what is left: of 5000 ms, a look-up of 2000 ms
    // leaves 3000.
    Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    in_addr address {};
    // A null host skips the look-up and counts as not found.
    switch (host ? lookUpIpv4(host, timeLimitMs, address) : LookupResult::NotFound) {
    case LookupResult::Found:
        break;
    case LookupResult::NotFound:
        failure = "Host not found";
        return Socket();
    case LookupResult::TimedOut:
        failure = "Timed out";
        return Socket();
    }
    int error = 0;
    Socket socket = startConnect(address, port, error);
    if (error == EINPROGRESS)
        error = finishConnect(socket, deadline);
    if (error != 0) {
        failure = connectFailureText(error);
        return Socket();
    }
    failure.clear();
    return socket;
}

// The returned socket holds a descriptor when error is 0 or EINPROGRESS, and is empty otherwise.
// With EINPROGRESS the caller waits until it is writable, then asks connectError().
Socket Socket::startConnect(const in_addr& address, int port, int& error)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        error = errno;
        return Socket();
    }
    // Owns fd from here on, so the failure return below closes it.
    Socket socket(fd);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    // Keeps the low 16 bits, so 65616 becomes port 80.
    peer.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    peer.sin_addr = address;
    error = 0;
    // A connect interrupted by a signal carries on in the background, so EINTR is handled as in
    // progress and connect is not called again.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0)
        error = errno == EINPROGRESS || errno == EINTR ? EINPROGRESS : errno;
    if (error != 0 && error != EINPROGRESS)
        return Socket();
    return socket;
}

// Reading SO_ERROR clears it, so a connect's outcome can be fetched once; a second call may give 0
// after a failure.
int Socket::connectError() const
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

std::string Socket::connectFailureText(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return "Connection refused";
    case ETIMEDOUT:
        return "Timed out";
    default:
        return std::strerror(error);
    }
}

IoResult Socket::receive(char* buffer, size_t capacity, size_t& count)
{
    count = 0;
    if (fd_ < 0)
        return IoResult::Failed;
    ssize_t n = ::recv(fd_, buffer, capacity, 0);
    if (n > 0) {
        count = static_cast<size_t>(n);
        return IoResult::Done;
    }
    // The peer has finished sending. A capacity of 0 would also give 0 here, so callers must pass
    // room for at least one byte.
    if (n == 0)
        return IoResult::Closed;
    return isTransient(errno) ? IoResult::WouldBlock : IoResult::Failed;
}

IoResult Socket::send(const char* data, size_t length, size_t& count)
{
    count = 0;
    if (fd_ < 0)
        return IoResult::Failed;
    if (length == 0)
        return IoResult::Done;
    // MSG_NOSIGNAL makes a broken connection an EPIPE error instead of a SIGPIPE that could end
    // the process. Fewer bytes than length may be taken; count says where to resume.
    ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
    if (n >= 0) {
        count = static_cast<size_t>(n);
        return IoResult::Done;
    }
    return isTransient(errno) ? IoResult::WouldBlock : IoResult::Failed;
}

// With 60, 10 and 3, a silent peer is given up after about 60 + 10 * 3 = 90 seconds, and
// unacknowledged data gets the same 90000 ms.
bool Socket::keepAlive(int idleSeconds, int intervalSeconds, int probes)
{
    const int on = 1;
    // Probes only go while nothing sent waits for its acknowledgement; with
    // bytes in flight retransmission would keep a dead link for many
    // minutes instead.
    const unsigned userTimeoutMs = unsigned(idleSeconds + intervalSeconds * probes) * 1000u;
    // Stops at the first option refused; those set before it stay in force.
    return fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0
        && ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0
        && ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) == 0
        && ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0
        && ::setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs) == 0;
}

void Socket::close()
{
    if (fd_ < 0)
        return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Makes a second close() do nothing, where closing the old number again could hit a descriptor
    // opened since.
    fd_ = -1;
}

} // namespace platform
