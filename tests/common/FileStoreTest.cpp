/*
 * Exercises FileStore on real folders: which names it takes, what it keeps, what it refuses and
 * which leftovers it clears away. Store calls return an error text, empty on success, and hand
 * results back through reference arguments. Several tests load those arguments with stale values
 * first, so a call that left them alone would fail. Each test that touches the disk makes its own
 * TempDir, and modeOf looks at the files directly instead of through the store.
 */
#include <gtest/gtest.h>

#include "common/FileStore.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;

struct NameCase {
    const char* label;
    std::string name;
    bool valid;
};

// Lengths of 100 and 101 pin the limit from both sides. The nul row gives its length, 3, because
// the bare literal would end at the zero byte and become the valid name "a".
const NameCase nameCases[] = {
    { "plain", "seen.json", true },
    { "every allowed character", "Quiz_2-scores.v1", true },
    { "longest", std::string(100, 'a'), true },
    { "too long", std::string(101, 'a'), false },
    { "empty", "", false },
    { "hidden", ".seen", false },
    { "dot dot", "..", false },
    { "parent path", "../seen", false },
    { "slash", "a/b", false },
    { "absolute", "/etc/passwd", false },
    { "nul", std::string("a\0b", 3), false },
    { "space", "a b", false },
    { "backslash", "a\\b", false },
    { "utf-8", "caf\xC3\xA9", false },
    { "line break", "a\nb", false },
};

TEST(FileStore, NamesArePlainFileNamesOnly)
{
    for (const NameCase& c : nameCases)
        EXPECT_EQ(FileStore::isValidName(c.name), c.valid) << c.label;
}

// Gives the permission bits in octal, such as "700", or "missing" when stat fails for whatever
// reason. stat follows a symbolic link to its target.
std::string modeOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%o", unsigned(info.st_mode & 0777));
    return text;
}

TEST(FileStore, KeepsTextsInAPrivateFolderMadeOnTheFirstPut)
{
    TempDir dir;
    // Neither velt nor files exists yet, so the first put has to make both levels.
    const std::string folder = dir.path() + "/velt/files";
    FileStore store(folder, FileStoreLimits());
    std::string text = "x";
    bool found = true;
    // A name that is not stored is no error: the call succeeds, and only found tells it from an
    // empty text.
    EXPECT_EQ(store.get("seen.json", text, found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(text, "");
    std::vector<std::string> names { "stale" };
    EXPECT_EQ(store.list(names), "");
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(modeOf(folder), "missing") << "reading makes nothing";

    // The length is given so that the zero byte survives: 7 + 5 + 1 + 6 = 19 bytes.
    const std::string bytes("line 1\nzero \0 byte\n", 19);
    EXPECT_EQ(store.put("seen.json", bytes), "");
    EXPECT_EQ(store.put("empty", ""), "");
    EXPECT_EQ(modeOf(folder), "700");
    EXPECT_EQ(modeOf(folder + "/seen.json"), "600");
    EXPECT_EQ(store.get("seen.json", text, found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(store.get("empty", text, found), "");
    EXPECT_TRUE(found) << "an empty text is a text";

    // A second store over the folder (the next run) finds them.
    FileStore next(folder, FileStoreLimits());
    EXPECT_EQ(next.list(names), "");
    EXPECT_EQ(names, (std::vector<std::string> { "empty", "seen.json" }));
    bool removed = false;
    EXPECT_EQ(next.remove("seen.json", removed), "");
    EXPECT_TRUE(removed);
    EXPECT_EQ(next.remove("seen.json", removed), "");
    EXPECT_FALSE(removed);
    EXPECT_EQ(next.get("seen.json", text, found), "");
    EXPECT_FALSE(found);
}

TEST(FileStore, PastALimitNothingStoredIsLost)
{
    TempDir dir;
    FileStoreLimits limits;
    limits.fileBytes = 1000;
    limits.folderBytes = 2500;
    FileStore store(dir.path(), limits);
    ASSERT_EQ(store.put("a", std::string(1000, 'a')), "");
    ASSERT_EQ(store.put("b", std::string(1000, 'b')), "");
    EXPECT_EQ(store.put("a", std::string(1001, 'x')), "the text is larger than 1000 bytes (1001 bytes)");
    // 1000 + 1000 + 501 is 2501, one byte past the folder limit.
    EXPECT_EQ(store.put("c", std::string(501, 'c')), "the folder would hold more than 2500 bytes");
    // Replacing a text counts the new one instead of the old.
    EXPECT_EQ(store.put("b", std::string(500, 'B')), "");
    // 1000 + 500 + 1000 fills the folder to exactly 2500, which is still allowed.
    EXPECT_EQ(store.put("c", std::string(1000, 'c')), "");
    std::string text;
    bool found = false;
    EXPECT_EQ(store.get("a", text, found), "");
    // The refused put of 1001 bytes left the earlier text whole.
    EXPECT_EQ(text, std::string(1000, 'a'));
    std::vector<std::string> names;
    EXPECT_EQ(store.list(names), "");
    EXPECT_EQ(names, (std::vector<std::string> { "a", "b", "c" })) << "no temporary file is left";
    EXPECT_EQ(FileStoreLimits().fileBytes, size_t(16) << 20);
    EXPECT_EQ(FileStoreLimits().folderBytes, size_t(256) << 20);
    FileStoreLimits small;
    small.fileBytes = size_t(2) << 20;
    // This limit is named in MiB, while the 1000 above is named in bytes; the size of the text is
    // in bytes both times.
    EXPECT_EQ(FileStore(dir.path(), small).put("d", std::string((size_t(2) << 20) + 1, 'd')),
        "the text is larger than 2 MiB (2097153 bytes)");
}

TEST(FileStore, RemovesOnlyTheTemporaryFilesOfWritersThatAreGone)
{
    TempDir dir;
    // A PID that no process has (the kernel's limit is below it) and this
    // test's parent, which is alive.
    const std::string dead = dir.write(".put-2147483646-1", "torn");
    const std::string alive = dir.write(".put-" + std::to_string(::getppid()) + "-1", "being written");
    // This process is alive, yet a temporary file under its own PID counts as stale.
    const std::string own = dir.write(".put-" + std::to_string(::getpid()) + "-7", "from an earlier run");
    dir.write("kept", "text");
    FileStore store(dir.path(), FileStoreLimits());
    store.removeStaleTemporaries();
    EXPECT_EQ(modeOf(dead), "missing");
    EXPECT_EQ(modeOf(own), "missing");
    EXPECT_NE(modeOf(alive), "missing");
    std::vector<std::string> names;
    EXPECT_EQ(store.list(names), "");
    EXPECT_EQ(names, std::vector<std::string> { "kept" }) << "temporary files are never listed";
}

TEST(FileStore, RefusesWhatIsNoPlainFile)
{
    TempDir dir;
    FileStore store(dir.path(), FileStoreLimits());
    ASSERT_EQ(::symlink("/etc/passwd", (dir.path() + "/link").c_str()), 0);
    ASSERT_EQ(::mkdir((dir.path() + "/sub").c_str(), 0700), 0);
    std::string text;
    bool found = true;
    // Following the link would hand out a file from outside the folder. Only the presence of an
    // error is checked here, not its wording.
    EXPECT_NE(store.get("link", text, found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(text, "");
    EXPECT_EQ(store.get("sub", text, found), "sub is not a plain file");
    bool removed = true;
    EXPECT_EQ(store.remove("sub", removed), "sub is not a plain file");
    EXPECT_FALSE(removed);
    std::vector<std::string> names;
    EXPECT_EQ(store.list(names), "");
    EXPECT_TRUE(names.empty());
    // The constructor takes an empty folder name; the put is what reports it.
    EXPECT_EQ(FileStore("", FileStoreLimits()).put("a", "b"),
        "there is no data folder (neither XDG_DATA_HOME nor HOME is set)");
}

} // namespace
