/*
 * Starts the TLS script in front of a plain server and keeps the keyprint it writes.
 */
#include "tests/support/TlsFront.h"

#include "tests/support/TempDir.h"

namespace testsupport {

namespace {
const char* const Script = VELT_SOURCE_DIR "/tests/support/tls_front.py";
}

// server_ is declared before keyprint_, so the wait for the script's first line is over before the
// keyprint file is read.
TlsFront::TlsFront(const std::string& directory, const std::string& name, int targetPort, int pauseSeconds)
    : server_(VELT_PYTHON, Script, { directory, name, std::to_string(targetPort), std::to_string(pauseSeconds) }),
      keyprint_(readFile(directory + "/" + name + ".kp"))
{
}

} // namespace testsupport
