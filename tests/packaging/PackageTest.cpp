// The Debian package that make deb builds: its control fields, the files it
// installs, and the programs, plug-ins and embedder's files run from an
// unpacked copy of it.

#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::ScriptedHub;
using testsupport::TempDir;

const std::string PackageFile = VELT_PACKAGE_FILE;
const std::string LibDir = VELT_PACKAGE_LIBDIR;

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "(" + path + " does not resolve)";
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

struct Outcome {
    int status;
    std::string out;
};

// A shell command line; what it prints on either stream.
Outcome shell(const std::string& command, const std::string& input = "",
    std::chrono::milliseconds timeout = std::chrono::milliseconds(30000))
{
    ChildProcess child("/bin/sh", { "-c", command });
    if (!input.empty())
        child.write(input);
    child.closeInput();
    int status = child.waitForExit(timeout);
    return { status, child.output() };
}

// The folder from which the loader takes veltscript for program, by its
// own account; what went wrong instead when it does not.
std::string libraryFolderOf(const std::string& program)
{
    Outcome loaded = shell("LD_TRACE_LOADED_OBJECTS=1 '" + program + "'");
    if (loaded.status != 0 || loaded.out.find("not found") != std::string::npos)
        return loaded.out;
    const std::string name = "\tlibveltscript.so";
    size_t line = loaded.out.find(name);
    size_t arrow = loaded.out.find(" => ", line);
    if (line == std::string::npos || arrow == std::string::npos)
        return loaded.out;
    std::string path = loaded.out.substr(arrow + 4, loaded.out.find(" (", arrow) - arrow - 4);
    std::string file = canonical(path);
    return file.substr(0, file.rfind('/'));
}

// The package unpacked into a root of this test's own, gone with the test.
class InstalledPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(exists(PackageFile)) << PackageFile << " was not built (see the test package_build)";
        root = dir.path() + "/root";
        Outcome unpacked = shell("dpkg-deb -x '" + PackageFile + "' '" + root + "'");
        ASSERT_EQ(unpacked.status, 0) << unpacked.out;
    }

    std::string installed(const std::string& path) const { return root + "/" + path; }

    TempDir dir;
    std::string root;
};

TEST(Package, IsNamedAfterVersionAndArchitectureAndDescribesItself)
{
    ASSERT_TRUE(exists(PackageFile)) << PackageFile;
    std::string arch = shell("dpkg --print-architecture").out;
    EXPECT_EQ(PackageFile.substr(PackageFile.rfind('/') + 1), "velt_" VELT_VERSION "_" + arch.substr(0, arch.find('\n')) + ".deb");

    struct Field {
        const char* name;
        const char* holds;
    };
    const Field fields[] = {
        { "Package", "velt" },
        { "Version", VELT_VERSION },
        // Taken from the binaries: the C and C++ run-time and OpenSSL.
        { "Depends", "libc6 (>= " },
        { "Depends", "libstdc++6" },
        { "Depends", "libssl" },
        { "Description", "Direct Connect" },
        { "Section", "net" },
        { "Maintainer", "@" },
    };
    for (const Field& field : fields) {
        Outcome value = shell("dpkg-deb --field '" + PackageFile + "' " + field.name);
        EXPECT_EQ(value.status, 0) << field.name;
        EXPECT_NE(value.out.find(field.holds), std::string::npos) << field.name << ": " << value.out;
    }
    // The package's own library is no dependency on another package, and the
    // loader's cache hears of it through the trigger.
    EXPECT_EQ(shell("dpkg-deb --field '" + PackageFile + "' Depends").out.find("velt"), std::string::npos);
    EXPECT_EQ(shell("dpkg-deb --ctrl-tarfile '" + PackageFile + "' | tar -xOf - ./triggers").out, "activate-noawait ldconfig\n");
    // A summary, then a longer text.
    Outcome description = shell("dpkg-deb --field '" + PackageFile + "' Description");
    EXPECT_GT(description.out.find('\n'), 10u) << description.out;
    EXPECT_GT(description.out.size() - description.out.find('\n'), 200u) << description.out;
}

TEST_F(InstalledPackage, HoldsProgramsLibrariesManualPagesAndDocumentation)
{
    const char* const paths[] = {
        "usr/bin/velt",
        "usr/bin/velt-host",
        "usr/share/doc/velt/README.md",
    };
    for (const char* path : paths)
        EXPECT_TRUE(exists(installed(path))) << path;
    // The library in the multiarch folder, the plug-ins in their own below it.
    for (const char* library : { "libveltscript.so", "velt/libchatlink.so", "velt/libwebfetch.so" })
        EXPECT_TRUE(exists(installed(LibDir + "/" + library))) << LibDir << "/" << library;
    // Every example, as the source tree has them.
    std::vector<std::string> examples = filesIn(VELT_SOURCE_DIR "/examples");
    EXPECT_FALSE(examples.empty());
    for (const std::string& example : examples)
        EXPECT_TRUE(exists(installed("usr/share/doc/velt/examples/" + example))) << example;
    // Nothing of the build or of another prefix came along.
    for (const std::string& top : filesIn(root))
        EXPECT_EQ(top, "usr");
    EXPECT_FALSE(exists(installed("usr/local")));
    // The manual pages, gzipped as Debian keeps them.
    const std::pair<const char*, const char*> pages[] = {
        { "usr/share/man/man1/velt.1.gz", VELT_SOURCE_DIR "/client/velt.1" },
        { "usr/share/man/man1/velt-host.1.gz", VELT_SOURCE_DIR "/host/velt-host.1" },
    };
    for (const auto& page : pages) {
        Outcome text = shell("gzip -dc '" + installed(page.first) + "'");
        EXPECT_EQ(text.status, 0) << page.first << ": " << text.out;
        EXPECT_EQ(text.out, readFile(page.second)) << page.first;
    }
    EXPECT_FALSE(exists(installed("usr/share/man/man1/velt.1")));
}

TEST_F(InstalledPackage, ProgramsFindTheirLibraryBesideThem)
{
    for (const char* program : { "usr/bin/velt", "usr/bin/velt-host" })
        EXPECT_EQ(libraryFolderOf(installed(program)), canonical(installed(LibDir))) << program;
    EXPECT_EQ(shell("'" + installed("usr/bin/velt") + "' --version").out, "velt " VELT_VERSION "\n");
    EXPECT_EQ(shell("'" + installed("usr/bin/velt-host") + "' --version").out, "velt-host " VELT_VERSION "\n");
}

TEST_F(InstalledPackage, PlainSessionChatsOnAHubAndRunsScripts)
{
    ScriptedHub hub;
    ChildProcess velt(installed("usr/bin/velt"), { "127.0.0.1:" + std::to_string(hub.port()), "me" }, dir.path());
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|<bob> hi there|");
    ASSERT_TRUE(velt.waitForOutput("<bob> hi there"));
    velt.write("js\nsayConsole(\"sum \" + (40 + 2));\n\nsay\nhello bob\n\nquit\n");
    EXPECT_TRUE(velt.waitForOutput("sum 42"));
    EXPECT_TRUE(hub.waitFor("<me> hello bob|"));
    EXPECT_EQ(velt.waitForExit(), 0) << velt.output();
}

TEST_F(InstalledPackage, HostRunsTheExampleBotWithPluginsNamedByFileName)
{
    // The installed example as a user would run it, pointed at the test hub;
    // a plug-in named without a folder is found where the installed host
    // finds its library.
    ScriptedHub hub;
    std::string text = readFile(installed("usr/share/doc/velt/examples/headless-bot.js"));
    const std::string port = "var hubPort = 411;";
    size_t at = text.find(port);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, port.size(), "var hubPort = " + std::to_string(hub.port()) + ";");
    std::string bot = dir.write("bot.js", text);
    ChildProcess host(installed("usr/bin/velt-host"), { "libchatlink.so", "libwebfetch.so", bot });
    ASSERT_TRUE(hub.waitFor("$ValidateNick velt-bot|")) << host.output();
    hub.send("$Hello velt-bot|<bob> !ping|");
    EXPECT_TRUE(hub.waitFor("<velt-bot> bob: pong|")) << host.output();
    kill(host.pid(), SIGTERM);
    EXPECT_EQ(host.waitForExit(), 0) << host.output();
    EXPECT_EQ(host.output().find("ERROR"), std::string::npos) << host.output();
}

TEST_F(InstalledPackage, EmbedExampleBuildsAgainstItThroughPkgConfig)
{
    const std::string pkgconfigDirs = installed(LibDir + "/pkgconfig") + ":" + installed("usr/share/pkgconfig");
    ASSERT_TRUE(exists(installed(LibDir + "/pkgconfig/veltscript.pc"))) << "the package has no veltscript.pc";
    ASSERT_TRUE(exists(installed("usr/include/velt/VeltScript.h"))) << "the package has no public header";
    const std::string example = installed("usr/share/doc/velt/examples/embed");
    ASSERT_TRUE(exists(example)) << "the package has veltscript.pc but no examples/embed";
    // pkg-config reads the unpacked root as if it were /.
    const std::string environment = "PKG_CONFIG_SYSROOT_DIR='" + root + "' PKG_CONFIG_LIBDIR='" + pkgconfigDirs + "' ";
    Outcome flags = shell(environment + "pkg-config --cflags --libs veltscript");
    ASSERT_EQ(flags.status, 0) << flags.out;
    const std::string program = dir.path() + "/embed";
    Outcome built = shell("c++ -std=c++17 -o '" + program + "' '" + example + "'/*.cpp " + flags.out.substr(0, flags.out.find('\n')),
        "", std::chrono::milliseconds(120000));
    ASSERT_EQ(built.status, 0) << built.out;
    Outcome ran = shell("LD_LIBRARY_PATH='" + installed(LibDir) + "' '" + program + "'");
    EXPECT_EQ(ran.status, 0) << ran.out;
}

// make install into a prefix of the user's choice: the same layout under
// it, and the programs find their library and plug-ins there too.
TEST(InstallIntoPrefix, ProgramsFindTheirLibraryAndPlugInsUnderIt)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/opt velt";
    Outcome install = shell("'" VELT_CMAKE "' --install '" VELT_BINARY_DIR "' --prefix '" + prefix + "'", "",
        std::chrono::milliseconds(60000));
    ASSERT_EQ(install.status, 0) << install.out;
    const std::string libDir = prefix + "/" VELT_INSTALL_LIBDIR;
    for (const char* program : { "/bin/velt", "/bin/velt-host" })
        EXPECT_EQ(libraryFolderOf(prefix + program), canonical(libDir)) << program;
    for (const char* page : { "/share/man/man1/velt.1", "/share/man/man1/velt-host.1", "/share/doc/velt/README.md" })
        EXPECT_TRUE(exists(prefix + page)) << page;
    std::string bot = dir.write("bot.js", "velt_console(http_escape(\"a b\")); host_quit();");
    ChildProcess host(prefix + "/bin/velt-host", { "libwebfetch.so", bot });
    EXPECT_EQ(host.waitForExit(), 0) << host.output();
    EXPECT_EQ(host.output(), "a%20b\n");
}

} // namespace
