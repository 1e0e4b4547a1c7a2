#pragma once
// How a client names itself to hubs. The hub library serves the console
// and the hub plug-in alike; each owner passes its own.

#include <string>

struct ClientSoftware {
    // The tag of the client's own NMDC "$MyINFO", "<name V:...,M:...>".
    std::string nmdcTag;
    // The version in the client's own ADC "BINF" (its VE field).
    std::string adcVersion;
};
