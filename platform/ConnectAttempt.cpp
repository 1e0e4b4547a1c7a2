/*
 * Drives a TCP connect through its stages without blocking. Each advance() checks the current
 * stage and moves stage_ on; lookUp_ lives only during the first stage, and socket_ holds the
 * connection from the second until takeSocket() moves it out. Both stages share one deadline, set
 * at construction, and finish through end(), which records the outcome.
 */
#include "platform/ConnectAttempt.h"

#include <cerrno>
#include <poll.h>

namespace platform {

ConnectAttempt::ConnectAttempt(const char* host, int port, int timeLimitMs)
    : host_(host ? host : ""), port_(port),
      deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs)),
      lookUp_(new HostLookup(host))
{
}

ConnectAttempt::~ConnectAttempt() = default;

bool ConnectAttempt::advance()
{
    if (stage_ == Stage::LookingUp)
        advanceLookUp();
    // Not an else: a look-up that has just finished starts its connect and has it checked within
    // the same call.
    if (stage_ == Stage::Connecting)
        advanceConnect();
    return stage_ == Stage::Ended;
}

void ConnectAttempt::advanceLookUp()
{
    if (!lookUp_->hasEnded()) {
        if (isPastDeadline())
            end("Timed out");
        return;
    }
    in_addr address {};
    const LookupResult found = lookUp_->result(address);
    lookUp_.reset();
    if (found != LookupResult::Found) {
        end("Host not found");
        return;
    }
    int error = 0;
    socket_ = Socket::startConnect(address, port_, error);
    // A connect may also succeed or fail at once; either way the attempt ends here without a
    // Connecting stage.
    if (error == EINPROGRESS)
        stage_ = Stage::Connecting;
    else
        end(error == 0 ? std::string() : Socket::connectFailureText(error));
}

void ConnectAttempt::advanceConnect()
{
    pollfd entry { socket_.descriptor(), POLLOUT, 0 };
    // The zero timeout only asks. An interrupted poll counts as not ready, and the next advance()
    // asks again.
    if (::poll(&entry, 1, 0) != 1) {
        if (isPastDeadline())
            end("Timed out");
        return;
    }
    const int error = socket_.connectError();
    end(error == 0 ? std::string() : Socket::connectFailureText(error));
}

// An empty failure means connected and keeps the socket open; any other text closes it, so
// takeSocket() then hands out an empty one.
void ConnectAttempt::end(std::string failure)
{
    lookUp_.reset();
    if (!failure.empty())
        socket_.close();
    failure_ = std::move(failure);
    stage_ = Stage::Ended;
}

bool ConnectAttempt::isPastDeadline() const { return std::chrono::steady_clock::now() >= deadline_; }

int ConnectAttempt::descriptor() const
{
    switch (stage_) {
    case Stage::LookingUp:
        return lookUp_->descriptor();
    case Stage::Connecting:
        return socket_.descriptor();
    default:
        return -1;
    }
}

int ConnectAttempt::millisecondsLeft() const
{
    if (stage_ == Stage::Ended)
        return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    // Rounded up, so that a wait for the deadline never wakes just before it.
    return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
}

Socket ConnectAttempt::takeSocket() { return std::move(socket_); }

} // namespace platform
