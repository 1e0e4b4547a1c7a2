/*
 * Starts the Python script that serves framed bodies, with or without its TLS arguments, and
 * builds the URLs to ask for and the bytes to expect; the constructor used decides the scheme in
 * url.
 */
#include "tests/support/FramedServer.h"

namespace testsupport {

namespace {
const char* const Script = VELT_SOURCE_DIR "/tests/support/serve_framed.py";
}

FramedServer::FramedServer() : secure_(false), server_(VELT_PYTHON, Script, {}) {}

FramedServer::FramedServer(const std::string& directory, const std::string& name, const std::string& altNames)
    : secure_(true), server_(VELT_PYTHON, Script, { "--tls", directory, name, altNames })
{
}

std::string FramedServer::url(const std::string& host, const std::string& path) const
{
    return (secure_ ? "https://" : "http://") + host + ":" + std::to_string(port()) + path;
}

std::string FramedServer::body(size_t count)
{
    std::string bytes;
    bytes.reserve(count);
    // The i / 251 term breaks the period of 256: byte 0 is 0, but byte 256 is (1792 + 1) % 256 =
    // 1, so a shifted block shows.
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}

std::string FramedServer::text(size_t count)
{
    std::string letters;
    letters.reserve(count);
    for (size_t i = 0; i < count; ++i)
        letters += static_cast<char>('a' + i % 26);
    return letters;
}

} // namespace testsupport
