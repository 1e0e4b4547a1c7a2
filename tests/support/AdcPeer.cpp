#include "tests/support/AdcPeer.h"

#include "common/Base32.h"
#include "common/Tiger.h"

namespace testsupport {

AdcPeer::AdcPeer(int port, const std::string& nick, const std::string& description, long long share)
{
    const std::string pid = randomBytes(TigerBytes);
    process_.reset(new ChildProcess(VELT_PYTHON,
        { VELT_SOURCE_DIR "/tests/support/adc_peer.py", "127.0.0.1", std::to_string(port), nick, base32Encode(pid),
            base32Encode(tigerHash(pid)), description, std::to_string(share) }));
}

bool AdcPeer::sees(const std::string& line)
{
    const std::string whole = "\n" + line + "\n";
    if (!process_->waitForOutput(line + "\n"))
        return false;
    // The line must be all of one printed line, not the end of another.
    return process_->waitForOutput(whole) || process_->output().compare(0, line.size() + 1, line + "\n") == 0;
}

} // namespace testsupport
