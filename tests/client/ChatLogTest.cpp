// The chat log's files, without the program.

#include "client/ChatLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::TempDir;

const std::string Stamp = "[2026-12-22 18:04:05]";

// The mask keeps the permission bits together with the set-id and sticky bits. A path that can't
// be read gives -1, which no mode equals, so a missing file fails the comparison.
int modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST(ChatLog, OneFilePerHubAddress)
{
    // An address without a port gets 411, so the first two rows share one file. Colons and slashes
    // become underscores while dots stay: "../../etc/x:1" turns into a single name that can't
    // leave the log directory.
    const struct {
        const char* address;
        const char* file;
    } cases[] = {
        { "hub.example.org:411", "hub.example.org_411.log" },
        { "hub.example.org", "hub.example.org_411.log" },
        { "127.0.0.1:4111", "127.0.0.1_4111.log" },
        { "../../etc/x:1", ".._.._etc_x_1.log" },
        { "", "_411.log" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatLog::fileName(c.address), c.file) << c.address;
}

TEST(ChatLog, CreatesTheDirectoryAndAPrivateFileAndOnlyAppends)
{
    TempDir dir;
    // Neither a nor b exists yet, so open has to create both levels.
    const std::string logs = dir.path() + "/a/b";
    {
        // This scope ends the first log before another one opens the same file.
        ChatLog log;
        ASSERT_TRUE(log.open(logs, "hub:411")) << log.error();
        EXPECT_EQ(log.path(), logs + "/hub_411.log");
        EXPECT_TRUE(log.append(Stamp, "<bob> hello"));
        // A line feed inside the text starts a new stamped line, so no line in the file lacks its
        // time.
        EXPECT_TRUE(log.append(Stamp, "<bob> two\nlines"));
    }
    EXPECT_EQ(modeOf(logs), 0700);
    EXPECT_EQ(modeOf(logs + "/hub_411.log"), 0600);
    ChatLog again;
    // "hub" means "hub:411" here, so these lines must land after the earlier ones.
    ASSERT_TRUE(again.open(logs, "hub"));
    EXPECT_TRUE(again.append(Stamp, "* Joins: карл"));
    // Each of the three invalid bytes is replaced by its own U+FFFD.
    EXPECT_TRUE(again.append(Stamp, "<\xC1> not UTF-8 \xE0\xE0"));
    EXPECT_EQ(readFile(logs + "/hub_411.log"), Stamp + " <bob> hello\n" + Stamp + " <bob> two\n" + Stamp
            + " lines\n" + Stamp + " * Joins: карл\n" + Stamp + " <\uFFFD> not UTF-8 \uFFFD\uFFFD\n");
}

TEST(ChatLog, FailuresAreMetOnceWithAReason)
{
    TempDir dir;
    const std::string file = dir.write("plain-file", "x");
    ChatLog log;
    EXPECT_FALSE(log.open(file, "hub:411"));
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(log.error(), "Not a directory");
    EXPECT_FALSE(log.append(Stamp, "lost"));
    EXPECT_FALSE(log.open("", "hub:411"));

    // A full disk: the file is there, its writes fail.
    ASSERT_EQ(::symlink("/dev/full", (dir.path() + "/hub_411.log").c_str()), 0);
    // The link carries the name that open derives for hub:411, so it is opened in place of a new
    // file.
    ASSERT_TRUE(log.open(dir.path(), "hub:411")) << log.error();
    EXPECT_FALSE(log.append(Stamp, "no room"));
    EXPECT_EQ(log.error(), "No space left on device");
    // A failed write closes the log but keeps the reason in error().
    EXPECT_FALSE(log.isOpen());
}

} // namespace
