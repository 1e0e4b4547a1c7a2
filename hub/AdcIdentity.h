#pragma once
// Who this user is to ADC hubs: a private id (PID, 24 random bytes) made
// once and kept in the data folder, and the client id every hub sees, the
// Tiger hash of the PID. Kept so that hubs that register users by client
// id know the user again.

#include <string>

struct AdcIdentity {
    std::string pid; // raw bytes
    std::string cid; // raw bytes: Tiger(pid)
    // Why the PID could not be kept, for a status line; empty when it is.
    std::string problem;
};

// The identity whose PID is kept in folder/adc-pid (base32), made and
// stored there when missing or unreadable. When the folder cannot be
// written the identity holds for this connection only, and says why.
AdcIdentity loadAdcIdentity(const std::string& folder);
// The same with the PID kept in the file at path, its folder made when
// missing.
AdcIdentity loadAdcIdentityFile(const std::string& path);

// Where a program keeps its PID: a host that runs bots beside the console
// names a file of its own in the environment variable AdcPidFileVariable
// (so that its plug-ins, which it can tell nothing else, use it, and the
// console and the host of one user never show hubs one client id twice);
// otherwise folder/adc-pid.
constexpr const char AdcPidFileVariable[] = "VELT_ADC_PID_FILE";
std::string adcPidFile(const std::string& folder);

// The identity of a given PID, for tests and fuzzing.
AdcIdentity adcIdentityOf(const std::string& pid);
