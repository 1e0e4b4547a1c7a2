/*
 * Checks how the store of hub keyprints picks its path, looks hubs up and writes its file, using
 * real files in temporary folders. An entry is one line: the hub's name with its port, a space and
 * the keyprint. Lookup takes the last entry of a hub, remember() adds one at the end, and
 * replace() drops the hub's old entries before adding the new one. Both writers return false and
 * fill in an error text on failure, and leave the file with mode 0600. Whole files are compared,
 * so line order and the final line feed count.
 */
#include "hub/KnownHubs.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::TempDir;

TEST(KnownHubs, LivesInTheUsersDataFolder)
{
    // An empty variable counts as unset: "" for XDG_DATA_HOME falls back to HOME. With neither,
    // the path is empty, and remember() turns that into an error further down.
    const struct {
        const char* xdgDataHome;
        const char* home;
        const char* path;
    } cases[] = {
        { "/x/data", "/home/u", "/x/data/velt/known_hubs" },
        { "", "/home/u", "/home/u/.local/share/velt/known_hubs" },
        { nullptr, "/home/u", "/home/u/.local/share/velt/known_hubs" },
        { nullptr, nullptr, "" },
        { "", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KnownHubs::defaultPath(c.xdgDataHome, c.home), c.path)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(KnownHubs, FindsTheLineOfExactlyThatHub)
{
    TempDir dir;
    // The neighbours differ from "hub:411" by one character at either end, so a search by prefix
    // or substring would hit the wrong line. The bare "hub:411" has no keyprint and yields none.
    KnownHubs known(dir.write("known_hubs", "# a comment\n"
                                            "hub:411 SHA256/OLD\n"
                                            "hub:4111 SHA256/OTHERPORT\n"
                                            "xhub:411 SHA256/OTHERHOST\n"
                                            "hub:411\n"
                                            "hub:411 SHA256/NEW\n"
                                            "[::1]:1511 SHA256/SIX"));
    const struct {
        const char* hub;
        const char* keyprint;
    } cases[] = {
        { "hub:411", "SHA256/NEW" }, // the last line wins
        { "hub:4111", "SHA256/OTHERPORT" },
        { "hub:41", "" },
        { "hub", "" },
        { "[::1]:1511", "SHA256/SIX" }, // a last line without its line feed
        { "", "" },
        { "#", "" },
    };
    // The "#" row shows that a comment is not taken for a hub named "#", though it too is a word
    // followed by a space.
    for (const auto& c : cases)
        EXPECT_EQ(known.find(c.hub), c.keyprint) << c.hub;
    // A missing file is no error, just a store that knows no hub.
    EXPECT_EQ(KnownHubs(dir.path() + "/missing").find("hub:411"), "");
}

TEST(KnownHubs, RemembersInAFileOnlyTheUserMayRead)
{
    TempDir dir;
    // Neither folder exists yet, so the first remember() has to make both.
    KnownHubs known(dir.path() + "/a/b/known_hubs");
    std::string error;
    ASSERT_TRUE(known.remember("hub:411", "SHA256/ONE", error)) << error;
    ASSERT_TRUE(known.remember("hub:412", "SHA256/TWO", error)) << error;
    EXPECT_EQ(testsupport::readFile(known.path()), "hub:411 SHA256/ONE\nhub:412 SHA256/TWO\n");
    struct stat info {};
    ASSERT_EQ(::stat(known.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path() + "/a").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A file made readable by others is narrowed when it is next written.
    const std::string wide = dir.write("wide", "");
    ::chmod(wide.c_str(), 0644);
    // A mode passed when opening a file has no effect on one that already exists, so this case
    // needs the mode set separately.
    ASSERT_TRUE(KnownHubs(wide).remember("hub:411", "SHA256/ONE", error)) << error;
    ASSERT_EQ(::stat(wide.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_FALSE(KnownHubs("").remember("hub:411", "SHA256/ONE", error));
    EXPECT_EQ(error, "neither XDG_DATA_HOME nor HOME is set");
    dir.write("file", "");
    // A plain file stands where the folder should be.
    EXPECT_FALSE(KnownHubs(dir.path() + "/file/known_hubs").remember("hub:411", "SHA256/ONE", error));
    EXPECT_EQ(error, "Not a directory");
}

TEST(KnownHubs, ReplacesEveryLineOfTheHubAndKeepsTheRest)
{
    TempDir dir;
    // The file ends without a line feed. One has to be added before the new entry, or the two
    // would run together on one line.
    const std::string path = dir.write("known_hubs", "# a comment\n"
                                                     "hub:411 SHA256/OLD\n"
                                                     "hub:4111 SHA256/OTHERPORT\n"
                                                     "hub:411\n"
                                                     "hub:411 SHA256/OLDER\n"
                                                     "[::1]:1511 SHA256/SIX");
    ::chmod(path.c_str(), 0644);
    const KnownHubs known(path);
    std::string error;
    ASSERT_TRUE(known.replace("hub:411", "SHA256/NEW", error)) << error;
    // Both old entries are gone and the new one stands last, not in their place. The bare
    // "hub:411" stays, as it holds no keyprint to replace.
    EXPECT_EQ(testsupport::readFile(path), "# a comment\n"
                                           "hub:4111 SHA256/OTHERPORT\n"
                                           "hub:411\n"
                                           "[::1]:1511 SHA256/SIX\n"
                                           "hub:411 SHA256/NEW\n");
    EXPECT_EQ(known.find("hub:411"), "SHA256/NEW");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A file that has gone is made again, as on first use.
    const KnownHubs fresh(dir.path() + "/new/known_hubs");
    ASSERT_TRUE(fresh.replace("hub:411", "SHA256/NEW", error)) << error;
    EXPECT_EQ(testsupport::readFile(fresh.path()), "hub:411 SHA256/NEW\n");
    // Here the path is a folder. Just the failure and some error text are asked for, not the
    // wording.
    EXPECT_FALSE(KnownHubs(dir.path()).replace("hub:411", "SHA256/NEW", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
