#pragma once
// How the hub tests' clients name themselves to hubs: as the console
// program does, so that the bytes they expect are the console's.

#include "hub/ClientSoftware.h"

namespace hubtest {

const ClientSoftware TestSoftware { "<Ostrel V:1,M:A,H:1/0/0,S:5>", "Ostrel 1" };

} // namespace hubtest
