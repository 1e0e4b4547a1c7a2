// Where the start-up file is looked for, without the program.

#include "client/InitFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

// An empty XDG directory counts the same as an unset one: both fall back to .config under the home
// directory.
TEST(InitFile, FollowsXdgConfigHomeThenHome)
{
    EXPECT_EQ(initFilePath("/x/config", "/home/u"), "/x/config/velt/init.js");
    EXPECT_EQ(initFilePath("", "/home/u"), "/home/u/.config/velt/init.js");
    EXPECT_EQ(initFilePath(nullptr, "/home/u"), "/home/u/.config/velt/init.js");
    // With neither directory known there is no path, and initFileExists("") below accepts that
    // empty result as no file.
    EXPECT_EQ(initFilePath(nullptr, nullptr), "");
    TempDir dir;
    EXPECT_FALSE(initFileExists(dir.path() + "/none.js"));
    EXPECT_FALSE(initFileExists(""));
    EXPECT_TRUE(initFileExists(dir.write("init.js", "")));
}


} // namespace
