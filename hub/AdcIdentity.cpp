/*
 * Reads the PID from its file or, failing that, makes a random one and tries to store it. The
 * client id is hashed from the PID at each load and is not written to the file. A failed write
 * still gives an identity, with its problem text set. loadAdcIdentity ignores the environment
 * variable that adcPidFile consults first.
 */
#include "hub/AdcIdentity.h"

#include "common/Base32.h"
#include "common/DataFolder.h"
#include "common/Tiger.h"

#include <cstdlib>

namespace {

const char* const PidFileName = "/adc-pid";

bool readPid(const std::string& path, std::string& pid)
{
    std::string text;
    if (!readDataFile(path, text))
        return false;
    // The stored text ends in a line break that is not part of the base32.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // A PID of the wrong length counts as unreadable, so the loader replaces it.
    return base32Decode(text, pid) && pid.size() == TigerBytes;
}

} // namespace

AdcIdentity adcIdentityOf(const std::string& pid) { return AdcIdentity { pid, tigerHash(pid), std::string() }; }

std::string adcPidFile(const std::string& folder)
{
    const char* named = std::getenv(AdcPidFileVariable);
    // A variable set to nothing counts as unset.
    if (named && *named)
        return named;
    return folder.empty() ? std::string() : folder + PidFileName;
}

AdcIdentity loadAdcIdentity(const std::string& folder)
{
    return loadAdcIdentityFile(folder.empty() ? std::string() : folder + PidFileName);
}

AdcIdentity loadAdcIdentityFile(const std::string& path)
{
    std::string pid;
    if (!path.empty() && readPid(path, pid))
        return adcIdentityOf(pid);
    AdcIdentity identity = adcIdentityOf(randomBytes(TigerBytes));
    const size_t slash = path.rfind('/');
    // "adc-pid" gives ".", "/adc-pid" gives "/", "/a/adc-pid" gives "/a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // An empty path stops here, before any folder is made.
    if (path.empty() || !makeDataFolder(folder) || !writeDataFile(path, base32Encode(identity.pid) + "\n"))
        identity.problem = "Could not keep the client id in "
            + (path.empty() ? std::string("the data folder") : path) + "; hubs will not know you again.";
    return identity;
}
