#pragma once
// How the tests wait: for a condition they can see, polled until it holds or
// a deadline passes. The deadline only bounds a test that is failing anyway,
// so it is generous: a loaded machine or a sanitizer build may be many times
// slower than a quiet one, and a wait that gives up early is a flaky test.

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// The deadline of a wait for something that should come at once.
constexpr std::chrono::milliseconds Patience(20000);

// Polls condition every few milliseconds; whether it held within timeout
// (it is asked once more at the deadline).
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = Patience)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace testsupport
