// A file of binary bytes fetched from Python's http.server on loopback must
// come back byte for byte.

#include "http/HttpClient.h"
#include "tests/support/ScriptServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every byte value, zero bytes and blank-line look-alikes included.
std::string binaryBytes(size_t count)
{
    std::string bytes;
    bytes.reserve(count);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes the top eight bits, as the low bits of such a generator repeat after few steps.
        // The first state is 3554416254, which gives the byte 211.
        bytes += static_cast<char>(state >> 24);
    }
    // The length is passed because the text holds zero bytes. Eight bytes replace eight, so the
    // size stays `count`, provided that is at least 1008.
    bytes.replace(1000, 8, "\r\n\r\n\n\n\0\0", 8);
    return bytes;
}

class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        std::string pattern = std::string(VELT_BINARY_DIR) + "/http-served-XXXXXX";
        // mkdtemp() writes the final name into the buffer. On failure path_ stays empty, which the
        // test checks.
        if (mkdtemp(&pattern[0]))
            path_ = pattern;
    }
    ~TemporaryDirectory()
    {
        // rmdir() removes only an empty directory, so each file made by write() is unlinked first.
        for (const std::string& file : files_)
            unlink(file.c_str());
        if (!path_.empty())
            rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes)
    {
        files_.push_back(path_ + "/" + name);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a server reads them.
        std::ofstream(files_.back(), std::ios::binary) << bytes;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

} // namespace

TEST(HttpClientAgainstPythonServer, FetchesBinaryFileByteForByte)
{
    TemporaryDirectory served;
    ASSERT_FALSE(served.path().empty());
    const std::string bytes = binaryBytes(300 * 1024);
    served.write("blob.bin", bytes);

    testsupport::ScriptServer server(VELT_PYTHON, VELT_SOURCE_DIR "/tests/support/serve_directory.py", { served.path() });
    const int port = server.port();
    ASSERT_NE(port, 0) << server.output();

    const std::string body = httpGetUrl("http://127.0.0.1:" + std::to_string(port) + "/blob.bin", pluginUrlRules);
    EXPECT_EQ(body.size(), bytes.size());
    EXPECT_TRUE(body == bytes);

    const std::string missing = httpGetUrl("http://127.0.0.1:" + std::to_string(port) + "/missing", pluginUrlRules);
    // The text of an error page is returned like any other body, not as an empty text.
    EXPECT_NE(missing.find("404"), std::string::npos);
}
