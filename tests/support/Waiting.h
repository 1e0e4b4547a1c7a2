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

// Asks condition every `every` until it holds or timeout passes; whether it
// held (it is asked once more at the deadline). The pause between two asks
// is only how often to look: the wait ends as soon as the condition holds.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = Patience,
    std::chrono::milliseconds every = std::chrono::milliseconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(every);
    }
    return true;
}

} // namespace testsupport
