/*
 * Reads the stored private id or makes a new one, and derives the client id by hashing, so only
 * the private id goes to the file. An identity is returned in either case; a failed save shows
 * only in its problem field.
 */
#include "hub/AdcIdentity.h"

#include "common/Base32.h"
#include "common/DataFolder.h"
#include "common/Tiger.h"

namespace {

const char* const PidFileName = "/adc-pid";

bool readPid(const std::string& path, std::string& pid)
{
    std::string text;
    if (!readDataFile(path, text))
        return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // The length is checked because a shortened file can still be valid base32.
    return base32Decode(text, pid) && pid.size() == TigerBytes;
}

} // namespace

AdcIdentity adcIdentityOf(const std::string& pid) { return AdcIdentity { pid, tigerHash(pid), std::string() }; }

AdcIdentity loadAdcIdentity(const std::string& folder)
{
    const std::string path = folder + PidFileName;
    std::string pid;
    if (!folder.empty() && readPid(path, pid))
        return adcIdentityOf(pid);
    AdcIdentity identity = adcIdentityOf(randomBytes(TigerBytes));
    if (!makeDataFolder(folder) || !writeDataFile(path, base32Encode(identity.pid) + "\n"))
        identity.problem = "Could not keep the client id in "
            + (folder.empty() ? std::string("the data folder") : path) + "; hubs will not know you again.";
    return identity;
}
