/*
 * Times reconnect attempts as a small state machine. watch() begins watching an attempt,
 * connectionEnded() turns that into a wait, and takeDue() goes back to watching once the wait has
 * run out. Both directions restart since_, which the two states share; stop() leaves the cycle
 * until the next watch().
 */
#include "client/Reconnector.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int FirstWaitSeconds = 10;
constexpr int LongestWaitSeconds = 5 * 60;
// A connection that held this long was a good one: start over from 10 s.
constexpr uint32_t SteadyConnectionMs = 5 * 60 * 1000;
} // namespace

Reconnector::Reconnector(Clock clock) : clock_(std::move(clock)), nextWaitSeconds_(FirstWaitSeconds) {}

Reconnector::~Reconnector() { forgetPassword(); }

void Reconnector::watch()
{
    forgetPassword();
    state_ = State::Watching;
    since_ = clock_();
    nextWaitSeconds_ = FirstWaitSeconds;
}

int Reconnector::connectionEnded()
{
    const uint32_t now = clock_();
    // since_ still holds the attempt's start here, so this test must come before it is overwritten
    // below.
    if (static_cast<uint32_t>(now - since_) >= SteadyConnectionMs)
        nextWaitSeconds_ = FirstWaitSeconds;
    waitSeconds_ = nextWaitSeconds_;
    // Repeated short connections wait 10, 20, 40, 80, 160 and then 300 s.
    nextWaitSeconds_ = std::min(nextWaitSeconds_ * 2, LongestWaitSeconds);
    state_ = State::Waiting;
    since_ = now;
    return waitSeconds_;
}

bool Reconnector::takeDue()
{
    // The state is tested too, because -1 for nothing due would pass as not above 0.
    if (state_ != State::Waiting || millisecondsUntilDue() > 0)
        return false;
    state_ = State::Watching;
    since_ = clock_();
    return true;
}

void Reconnector::stop()
{
    forgetPassword();
    state_ = State::Stopped;
}

int Reconnector::millisecondsUntilDue() const
{
    if (state_ != State::Waiting)
        return -1;
    const uint32_t waited = clock_() - since_;
    const uint32_t wait = static_cast<uint32_t>(waitSeconds_) * 1000u;
    return waited >= wait ? 0 : static_cast<int>(wait - waited);
}

void Reconnector::rememberPassword(const std::string& password)
{
    forgetPassword();
    password_ = password;
    hasPassword_ = true;
}

void Reconnector::forgetPassword()
{
    // Overwritten before it is let go, so that no copy stays behind in freed memory.
    std::fill(password_.begin(), password_.end(), '\0');
    password_.clear();
    hasPassword_ = false;
}
