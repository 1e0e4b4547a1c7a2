// A TLS hub whose certificate is not the one remembered for it is refused;
// accept trusts the one it presented, in known_hubs, and connects again.
// Only the user's typed accept does: nothing else trusts a certificate.

#include "client/ClientApp.h"

#include "hub/KnownHubs.h"

#include <algorithm>

void ClientApp::offerToAccept(OpenHub& hub)
{
    if (hub.changedKeyprint().empty())
        return;
    const std::string command = hubs.size() > 1 ? "accept " + hub.tag() : "accept";
    showHubLine(hub, "* \"" + command + "\" trusts the certificate the hub presents now and connects again.");
}

void ClientApp::acceptCertificate(const std::string& which)
{
    OpenHub* hub = hubToAccept(which);
    if (!hub)
        return;
    const KnownHubs known(KnownHubs::defaultPath());
    const std::string& name = hub->target().logName;
    const std::string replaced = known.find(name);
    std::string error;
    if (!known.replace(name, hub->changedKeyprint(), error)) {
        showStatus("* Couldn't trust the new certificate in " + known.path() + ": " + error + ".");
        return;
    }
    std::string line = "* Hub certificate " + hub->changedKeyprint();
    line += replaced.empty() ? " is trusted" : " replaces " + replaced;
    showHubLine(*hub, line + " for " + name + " in " + known.path() + ".");
    // A hub that reconnects on its own goes on doing so.
    if (hub->reconnects())
        hub->reconnector().watch();
    connectAgain(*hub);
}

// The hub named, else the current one when its certificate was refused,
// else the only one whose was; null, and a line saying why, when none fits.
OpenHub* ClientApp::hubToAccept(const std::string& which)
{
    if (!which.empty()) {
        OpenHub* named = findHub(which);
        if (!named)
            showStatus("* No hub " + which + " is open.");
        else if (named->changedKeyprint().empty())
            showStatus("* Hub [" + named->tag() + "] has no changed certificate to accept.");
        return named && !named->changedKeyprint().empty() ? named : nullptr;
    }
    if (current && !current->changedKeyprint().empty())
        return current;
    const auto refused = [](const std::unique_ptr<OpenHub>& hub) { return !hub->changedKeyprint().empty(); };
    const long count = std::count_if(hubs.begin(), hubs.end(), refused);
    if (count == 1)
        return std::find_if(hubs.begin(), hubs.end(), refused)->get();
    showStatus(count == 0 ? "* No hub has refused a changed certificate."
                          : "* Several hubs refused a changed certificate: accept N names one.");
    return nullptr;
}
