#pragma once
// One HTTP exchange for an owner that must never wait in it (a main loop
// that goes on with keys, hubs and timers): the look-up and connect, for an
// https:// URL the handshake (the certificate checked against the system's
// authorities and the host name, as the waiting client checks it), sending
// the request and reading the response, each step taken when the owner's
// poll(2) says it can go on, all within the one limit of a whole exchange.
// Dropping it at any point ends it and leaves nothing behind.

#include "http/HttpClient.h"

#include <memory>
#include <string>

class HttpExchange {
public:
    explicit HttpExchange(const HttpRequest& request, unsigned limitMs = HttpReadLimitMs);
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Takes every step that can be taken now; true once it has ended.
    bool advance();
    bool hasEnded() const;
    // While it has not ended: there is work without waiting (bytes already
    // decrypted), else the descriptor to wait for, readable or writable,
    // for at most millisecondsLeft.
    bool hasWorkNow() const;
    int descriptor() const;
    bool waitsForWritable() const;
    int millisecondsLeft() const;

    // Once ended: the body as the waiting client gives it and the status
    // code (0 for a status line that names none), and an empty failure;
    // or, when no head came (no connection, a failed handshake, no answer
    // in time), an empty body and why.
    const std::string& body() const;
    int status() const;
    const std::string& failure() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
