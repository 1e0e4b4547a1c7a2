#pragma once
// Tells the users a hub lists at log-in from those who arrive later.
//
// NMDC has no end-of-list marker: after our own "$Hello" the hub sends one
// "$MyINFO" (or a "$NickList") per user already there, then simply goes on
// with whatever happens next. The list counts as over once the client, with
// nothing left to read, has seen no new user for QuietMs. Quiet is judged
// only on polls that found nothing waiting, so a client that was busy (a
// slow script) while the list kept coming does not mistake the backlog for
// newcomers. Every owner feeds it each event it takes, and the empty polls.

#include "hub/HubEvent.h"

#include <cstdint>

class LoginList {
public:
    // A hub's list starts within this long after our log-in...
    static constexpr uint32_t FirstEntryMs = 5000;
    // ...and its entries follow one another with shorter pauses than this.
    static constexpr uint32_t QuietMs = 1000;

    // One event taken from the hub client (kind None for an empty poll) at
    // now, a millisecond tick. True for a Join that belongs to the log-in list.
    bool observe(const HubEvent& event, uint32_t now);

    // Milliseconds from now until an empty poll could end the list; -1 when
    // no list is open. Lets an owner that sleeps wake up in time to decide.
    int msUntilDecision(uint32_t now) const;

private:
    bool open_ = false;
    bool anyEntry_ = false;
    uint32_t lastEntry_ = 0;
};
