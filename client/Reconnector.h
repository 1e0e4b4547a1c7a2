#pragma once
// When to connect again after a hub connection ended on its own (velt
// --reconnect): 10 s before the first try, twice as long before each next
// one up to 5 minutes, and 10 s again once a connection had lasted 5
// minutes. It keeps the time and the password; its owner connects, shows
// the lines and tells it what happened.

#include <cstdint>
#include <functional>
#include <string>

class Reconnector {
public:
    // Milliseconds; readings are compared by unsigned difference, so a
    // 32-bit tick count that wraps will do.
    using Clock = std::function<uint32_t()>;

    explicit Reconnector(Clock clock);
    ~Reconnector();
    Reconnector(const Reconnector&) = delete;
    Reconnector& operator=(const Reconnector&) = delete;

    // The user (or the command line) opened a connection: watch it, the
    // next wait 10 s. A password from an earlier hub is forgotten.
    void watch();
    // The watched connection ended without close, or never came up. Returns
    // the wait in seconds before the next attempt, which is due from now.
    int connectionEnded();
    // True once the wait is over; the owner then connects again, and that
    // attempt is watched from now.
    bool takeDue();
    // close, connect, quit, a redirect, a refused password: only the user
    // can go on from there. The password is forgotten.
    void stop();

    bool isWatching() const { return state_ == State::Watching; }
    bool isWaiting() const { return state_ == State::Waiting; }
    // How long until takeDue() turns true, for an owner that sleeps; -1
    // when nothing is due.
    int millisecondsUntilDue() const;

    // The password the user gave the watched hub, to send again when a new
    // attempt is asked for it. Held here only, never shown or written.
    void rememberPassword(const std::string& password);
    bool hasPassword() const { return hasPassword_; }
    const std::string& password() const { return password_; }

private:
    enum class State { Stopped, Watching, Waiting };

    void forgetPassword();

    Clock clock_;
    State state_ = State::Stopped;
    uint32_t since_ = 0; // start of the watched attempt, or of the wait
    int nextWaitSeconds_;
    int waitSeconds_ = 0;
    std::string password_;
    bool hasPassword_ = false;
};
