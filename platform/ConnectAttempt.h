#pragma once
// A TCP connect for a caller that must not wait in it (a console that goes
// on reading keys): the name look-up, then a non-blocking connect, each
// step taken when the caller's poll(2) says it can go on, all within a time
// limit. Ends the way Socket::connectTcp does, with the same failure texts.
// Dropping an attempt at any point leaves nothing behind.

#include "platform/HostLookup.h"
#include "platform/Socket.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {

class ConnectAttempt {
public:
    // Starts the look-up; the port's low 16 bits are used.
    ConnectAttempt(const char* host, int port, int timeLimitMs);
    ~ConnectAttempt();
    ConnectAttempt(const ConnectAttempt&) = delete;
    ConnectAttempt& operator=(const ConnectAttempt&) = delete;

    // Takes every step that can be taken now without waiting; true once the
    // attempt has ended, connected or not.
    bool advance();
    bool hasEnded() const { return stage_ == Stage::Ended; }

    // What to wait for before the next advance, while it has not ended: the
    // descriptor to turn readable, or writable when waitsForWritable, but
    // no longer than millisecondsLeft.
    int descriptor() const;
    bool waitsForWritable() const { return stage_ == Stage::Connecting; }
    int millisecondsLeft() const;

    const std::string& host() const { return host_; }
    // Once ended: the connected socket (taken once), or why there is none.
    Socket takeSocket();
    const std::string& failure() const { return failure_; }

private:
    enum class Stage { LookingUp, Connecting, Ended };

    void advanceLookUp();
    void advanceConnect();
    void end(std::string failure);
    bool isPastDeadline() const;

    std::string host_;
    int port_;
    std::chrono::steady_clock::time_point deadline_;
    Stage stage_ = Stage::LookingUp;
    std::unique_ptr<HostLookup> lookUp_;
    Socket socket_;
    std::string failure_;
};

} // namespace platform
