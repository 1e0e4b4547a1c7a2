/*
 * Plays TCP peers on the loopback address inside the test process. An accept thread wraps each
 * connection it takes, runs the greeting set by onAccept on it and only then stores it where
 * connection and connectionCount find it, so the greeting should be set before a client connects.
 * Each connection has a reader thread that gathers bytes and wakes waitFor and waitForClose. Two
 * small classes at the end hold ports that refuse a connection or leave it unanswered.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// port 0 binds an ephemeral port and sets port to it.
int bindLoopback(int& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Reads back the port that the kernel chose when 0 was passed; for a given port the value
    // stays the same.
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// Takes over the descriptor and starts reading at once, so bytes are gathered while a greeting is
// still running.
LoopbackConnection::LoopbackConnection(int fd) : fd_(fd), reader_(&LoopbackConnection::readLoop, this) {}

LoopbackConnection::~LoopbackConnection()
{
    close();
    if (reader_.joinable())
        reader_.join();
}

void LoopbackConnection::readLoop()
{
    char buffer[65536];
    for (;;) {
        pollfd watch { fd_, POLLIN, 0 };
        // The 50 ms limit brings the thread back to look at fd_ even when the client sends
        // nothing, which is how it learns of a close from this side.
        int ready = poll(&watch, 1, 50);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (fd_ < 0)
                return;
        }
        if (ready <= 0)
            continue;
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        std::lock_guard<std::mutex> lock(mutex_);
        if (n > 0) {
            received_.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Set at the end of the stream and on a lasting receive error alike, so a reset by the
            // client also ends waitForClose.
            peerClosed_ = true;
            changed_.notify_all();
            return;
        }
        changed_.notify_all();
    }
}

void LoopbackConnection::send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        int fd;
        {
            // The lock covers only the copy of the descriptor. Held across a send that blocks, it
            // would keep the reader from storing what the client sends meanwhile.
            std::lock_guard<std::mutex> lock(mutex_);
            fd = fd_;
        }
        if (fd < 0)
            return;
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::string LoopbackConnection::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool LoopbackConnection::waitFor(const std::string& text, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Searches all bytes received so far, so text that came before the call, or in several pieces,
    // is found.
    return changed_.wait_for(lock, timeout, [&] { return received_.find(text) != std::string::npos; });
}

bool LoopbackConnection::waitForClose(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return peerClosed_; });
}

void LoopbackConnection::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call does nothing, which lets the destructor close again after a greeting has
    // closed the connection.
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
}

LoopbackServer::LoopbackServer()
{
    // Binding and listening come before the thread starts, so the port is known and clients can
    // queue as soon as the constructor returns.
    listenFd_ = bindLoopback(port_);
    listen();
    acceptor_ = std::thread(&LoopbackServer::acceptLoop, this);
}

// Keeps the port bound but not listening, so clients are refused and listen can open the same port
// again later.
void LoopbackServer::refuse()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!listening_)
        return;
    // A socket cannot stop listening: a fresh one takes the same port. The
    // shutdown ends the listening at once, even while the accept thread
    // still polls the old socket.
    ::shutdown(listenFd_, SHUT_RDWR);
    ::close(listenFd_);
    int samePort = port_;
    listenFd_ = bindLoopback(samePort);
    listening_ = false;
}

void LoopbackServer::listen()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (listening_)
        return;
    ::listen(listenFd_, 16);
    listening_ = true;
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set in a scope of its own: the accept thread needs the mutex to see it, so joining with
        // the lock held would never end.
        stopping_ = true;
    }
    acceptor_.join();
    ::close(listenFd_);
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.clear();
}

void LoopbackServer::onAccept(std::function<void(LoopbackConnection&)> greet)
{
    std::lock_guard<std::mutex> lock(mutex_);
    greet_ = std::move(greet);
}

void LoopbackServer::acceptLoop()
{
    for (;;) {
        int listenFd;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
            listenFd = listening_ ? listenFd_ : -1;
        }
        // While refusing, poll only sleeps.
        pollfd watch { listenFd, POLLIN, 0 };
        if (poll(&watch, 1, 20) <= 0 || !(watch.revents & POLLIN))
            continue;
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto connection = std::make_shared<LoopbackConnection>(fd);
        std::function<void(LoopbackConnection&)> greet;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The greeting is copied and run without the lock, so it may wait for its client while
            // the test uses the server. Connections are greeted one after another on this thread.
            greet = greet_;
        }
        if (greet)
            greet(*connection);
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(connection);
        accepted_.notify_all();
    }
}

// Waits until more than index connections are stored, so index 0 needs one. Returns null on
// time-out.
std::shared_ptr<LoopbackConnection> LoopbackServer::connection(size_t index, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!accepted_.wait_for(lock, timeout, [&] { return connections_.size() > index; }))
        return nullptr;
    return connections_[index];
}

size_t LoopbackServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_.size();
}

// Holds the port without ever listening on it, so connecting is refused and no other program is
// given the port meanwhile.
RefusingPort::RefusingPort() { fd_ = bindLoopback(port_); }

RefusingPort::~RefusingPort() { ::close(fd_); }

UnansweringPort::UnansweringPort()
{
    listenFd_ = bindLoopback(port_);
    // A backlog of 0 holds one connection.
    ::listen(listenFd_, 0);
    // This client takes the one place in the queue and nothing accepts it, so a later connection
    // attempt is left waiting instead of being refused.
    fillerFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    ::connect(fillerFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

UnansweringPort::~UnansweringPort()
{
    ::close(fillerFd_);
    ::close(listenFd_);
}

} // namespace testsupport
