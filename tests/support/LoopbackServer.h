#pragma once
// A TCP peer on 127.0.0.1 for tests: listens on an ephemeral port, accepts
// connections in the background, records every byte each one receives and
// sends whatever the test tells it to, in as many writes as it likes.

#include "tests/support/Waiting.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackConnection {
public:
    explicit LoopbackConnection(int fd);
    ~LoopbackConnection();

    // Sends all bytes in one write (looping only on partial writes).
    void send(const std::string& bytes);
    // Everything received so far.
    std::string received() const;
    // Waits until the received bytes contain text; false on time-out.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = Patience);
    // Waits until the client closed its side; false on time-out.
    bool waitForClose(std::chrono::milliseconds timeout = Patience);
    // Closes our side.
    void close();

private:
    void readLoop();

    int fd_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_;
    bool peerClosed_ = false;
    std::thread reader_;
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();

    int port() const { return port_; }
    // The n-th accepted connection (0-based), waiting for it to arrive; null
    // on time-out.
    std::shared_ptr<LoopbackConnection> connection(size_t index = 0,
        std::chrono::milliseconds timeout = Patience);
    size_t connectionCount() const;
    // Called on the accept thread for every new connection, before the test
    // sees it: lets a peer greet at once, as a hub sends its lock.
    void onAccept(std::function<void(LoopbackConnection&)> greet);
    // A hub that is down for a while: the port stays ours but refuses
    // connections until listen() again. Accepted connections stay.
    void refuse();
    void listen();

private:
    void acceptLoop();

    int listenFd_ = -1;
    int port_ = 0;
    bool stopping_ = false;
    bool listening_ = false;
    mutable std::mutex mutex_;
    std::condition_variable accepted_;
    std::vector<std::shared_ptr<LoopbackConnection>> connections_;
    std::function<void(LoopbackConnection&)> greet_;
    std::thread acceptor_;
};

// A port on 127.0.0.1 that refuses connections (bound, never listening).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 that never answers a connect, like a host behind a
// firewall that drops packets: it listens, but its queue of connections
// waiting to be accepted is full with one of its own that it never accepts,
// so the kernel drops every further SYN.
class UnansweringPort {
public:
    UnansweringPort();
    ~UnansweringPort();
    int port() const { return port_; }

private:
    int listenFd_ = -1;
    int fillerFd_ = -1;
    int port_ = 0;
};

} // namespace testsupport
