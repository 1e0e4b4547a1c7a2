#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

bool resolveIpv4(const char* host, in_addr& address)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    // Only the first address is ever tried.
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

bool isTransient(int error)
{
    return error == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

Socket::~Socket() { close(); }

Socket::Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Socket Socket::connectTcp(const char* host, int port)
{
    if (!host)
        return Socket();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return Socket();
    Socket socket(fd);
    in_addr address {};
    if (!resolveIpv4(host, address))
        return Socket();
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    peer.sin_addr = address;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return Socket();
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return Socket();
    return socket;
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
    ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
    if (n >= 0) {
        count = static_cast<size_t>(n);
        return IoResult::Done;
    }
    return isTransient(errno) ? IoResult::WouldBlock : IoResult::Failed;
}

void Socket::close()
{
    if (fd_ < 0)
        return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    fd_ = -1;
}

} // namespace platform
