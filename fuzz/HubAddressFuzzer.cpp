// Hub addresses as a script or a hub list may hand them over: every text is
// read or refused in one line, and a URL that is read names a hub that can
// be dialled in printable text. The base32 of keyprints reads back what it wrote.
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/Base32.h"
#include "hub/HubAddress.h"

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkAddress(const std::string& text)
{
    HubAddress address;
    std::string error;
    if (!parseHubAddress(text, address, error)) {
        if (error.empty() || error.find('\n') != std::string::npos)
            fail("a refusal is not one line");
        if (!address.host.empty())
            fail("a refused address keeps a host");
        return;
    }
    if (!error.empty())
        fail("an address read with an error");
    if (!isHubUrl(text))
        return;
    if (address.host.empty() || address.port < 1 || address.port > 65535)
        fail("a URL read without a host or a port to dial");
    if (!address.keyprint.empty() && (address.keyprint.size() != 59 || address.keyprint.compare(0, 7, "SHA256/") != 0))
        fail("a keyprint of the wrong shape");
    if (!address.keyprint.empty() && !address.tls)
        fail("a keyprint on a plain address");
    if (address.logName.size() > text.size() + 8)
        fail("the log name outgrows the address");
    for (char c : text) {
        if (c < 0x20 || c >= 0x7f)
            fail("a URL read with a byte that is not printable");
    }
}

void checkBase32(const std::string& text)
{
    std::string bytes;
    if (base32Decode(text, bytes)) {
        std::string upper = text;
        for (char& c : upper)
            c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        if (base32Encode(bytes) != upper)
            fail("base32 does not read back what it wrote");
    }
    std::string back;
    if (!base32Decode(base32Encode(text), back) || back != text)
        fail("base32 loses bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkAddress(text);
    checkBase32(text);
    return 0;
}
