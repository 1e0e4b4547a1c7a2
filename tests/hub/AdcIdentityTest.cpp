// The client's ADC identity: made once, kept in the data folder for the
// user alone, found again, and still usable when it cannot be kept.

#include "common/Base32.h"
#include "common/DataFolder.h"
#include "common/Tiger.h"
#include "hub/AdcIdentity.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::TempDir;

// These tests check where the client's ADC identity is stored and that it survives reloads, using
// real files in a temporary folder. The path functions are compared with fixed strings. The
// loaders are then called twice on one path, so the second result shows what the first call left
// on disk. AdcPidFileVariable is process-wide state, so the test that sets it also unsets it.
TEST(DataFolder, FollowsXdgDataHomeThenHome)
{
    EXPECT_EQ(dataFolderPath("/x/data", "/home/u"), "/x/data/velt");
    EXPECT_EQ(dataFolderPath("", "/home/u"), "/home/u/.local/share/velt");
    EXPECT_EQ(dataFolderPath(nullptr, "/home/u"), "/home/u/.local/share/velt");
    EXPECT_EQ(dataFolderPath(nullptr, nullptr), "");
}

TEST(AdcIdentity, MadeOnceKeptPrivateAndFoundAgain)
{
    TempDir dir;
    // None of a, b or velt exists yet, so loading has to create the whole chain of folders.
    const std::string folder = dir.path() + "/a/b/velt";
    const AdcIdentity first = loadAdcIdentity(folder);
    EXPECT_EQ(first.problem, "");
    EXPECT_EQ(first.pid.size(), 24u);
    EXPECT_EQ(first.cid, tigerHash(first.pid));
    struct stat info {};
    ASSERT_EQ(::stat((folder + "/adc-pid").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(testsupport::readFile(folder + "/adc-pid"), base32Encode(first.pid) + "\n");
    EXPECT_EQ(loadAdcIdentity(folder).pid, first.pid);
}

TEST(AdcIdentity, BrokenFileIsReplacedAndAnUnwritableFolderSaysSo)
{
    TempDir dir;
    // "MFRGG" is valid base32 but decodes to 3 bytes ("abc"). A hundred 'A's carry 500 bits, where
    // a 24-byte pid needs 39 characters, so decoding alone does not make a file acceptable.
    for (const std::string& broken : std::vector<std::string> { "", "not base32!\n", "MFRGG\n", std::string(100, 'A') }) {
        dir.write("adc-pid", broken);
        const AdcIdentity identity = loadAdcIdentity(dir.path());
        EXPECT_EQ(identity.pid.size(), 24u) << broken;
        // Getting the same pid again shows that the replacement was written, not just made in
        // memory.
        EXPECT_EQ(loadAdcIdentity(dir.path()).pid, identity.pid) << broken;
    }
    // A regular file as the parent blocks folder creation even for root, which permission bits
    // would not.
    const std::string blocked = dir.write("file", "a file, not a folder");
    const AdcIdentity loose = loadAdcIdentity(blocked + "/velt");
    EXPECT_EQ(loose.pid.size(), 24u);
    EXPECT_NE(loose.problem, "");
}

// A host that runs bots beside the console names a file of its own, which
// its plug-ins find in the environment.
TEST(AdcIdentity, AHostNamesAFileOfItsOwn)
{
    TempDir dir;
    unsetenv(AdcPidFileVariable);
    EXPECT_EQ(adcPidFile("/home/u/.local/share/velt"), "/home/u/.local/share/velt/adc-pid");
    EXPECT_EQ(adcPidFile(""), "");
    const std::string own = dir.path() + "/bot/files.adc-pid";
    setenv(AdcPidFileVariable, own.c_str(), 1);
    EXPECT_EQ(adcPidFile("/home/u/.local/share/velt"), own);
    unsetenv(AdcPidFileVariable);

    const AdcIdentity host = loadAdcIdentityFile(own);
    EXPECT_EQ(host.problem, "");
    EXPECT_EQ(testsupport::readFile(own), base32Encode(host.pid) + "\n");
    EXPECT_EQ(loadAdcIdentityFile(own).pid, host.pid);
    EXPECT_NE(loadAdcIdentity(dir.path()).cid, host.cid) << "the console's id is another";
}

} // namespace
