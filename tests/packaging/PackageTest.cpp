// The Debian packages that make deb builds, velt, libveltscript1 and
// libveltscript-dev: their control fields, the files each installs, Debian's
// own checks, and the programs, plug-ins and embedder's files run from an
// unpacked copy of them.

#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::ScriptedHub;
using testsupport::TempDir;

const std::string LibDir = VELT_PACKAGE_LIBDIR;
const char* const Packages[] = { "velt", "libveltscript1", "libveltscript-dev" };

// The file make deb builds for a package: NAME_VERSION_ARCH.deb.
std::string packageFile(const std::string& name)
{
    return VELT_PACKAGE_DIR "/" + name + "_" VELT_VERSION "_" VELT_PACKAGE_ARCH ".deb";
}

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

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

std::string field(const std::string& package, const std::string& name)
{
    return shell("dpkg-deb --field '" + packageFile(package) + "' " + name).out;
}

// A file of the package's control archive ("triggers", "postinst", ...);
// empty when it has none of that name.
std::string controlFile(const std::string& package, const std::string& name)
{
    return shell("dpkg-deb --ctrl-tarfile '" + packageFile(package) + "' | tar -xOf - ./" + name + " 2>/dev/null").out;
}

// A file the package installs, the command given reading it on its input.
std::string packagedFile(const std::string& package, const std::string& path, const std::string& reader = "cat")
{
    return shell("dpkg-deb --fsys-tarfile '" + packageFile(package) + "' | tar -xOf - './" + path + "' | " + reader).out;
}

std::vector<std::string> sorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The files and links (no folders) the package installs, sorted, each as a
// path below the root.
std::vector<std::string> contentsOf(const std::string& package)
{
    Outcome listed = shell("dpkg-deb --fsys-tarfile '" + packageFile(package) + "' | tar -tf -");
    std::vector<std::string> paths;
    for (const std::string& line : linesOf(listed.out))
        if (line.size() > 2 && line.back() != '/')
            paths.push_back(line.substr(line.rfind("./", 0) == 0 ? 2 : 0));
    return sorted(paths);
}

// The packages unpacked into a root of this test's own, gone with the test:
// all of them, as a user who embeds the interpreter has them installed.
class InstalledPackage : public ::testing::Test {
protected:
    void SetUp() override { unpack(std::begin(Packages), std::end(Packages)); }

    template <typename Names>
    void unpack(Names first, Names last)
    {
        root = dir.path() + "/root";
        for (Names name = first; name != last; ++name) {
            const std::string file = packageFile(*name);
            ASSERT_TRUE(exists(file)) << file << " was not built (see the test package_build)";
            Outcome unpacked = shell("dpkg-deb -x '" + file + "' '" + root + "'");
            ASSERT_EQ(unpacked.status, 0) << unpacked.out;
        }
    }

    std::string installed(const std::string& path) const { return root + "/" + path; }

    TempDir dir;
    std::string root;
};

// The programs' package and the library's alone, as apt installs velt.
class RuntimePackages : public InstalledPackage {
protected:
    void SetUp() override
    {
        const char* const runtime[] = { "velt", "libveltscript1" };
        unpack(std::begin(runtime), std::end(runtime));
    }
};

TEST(Package, EachIsNamedAfterVersionAndArchitectureAndDescribesItself)
{
    EXPECT_EQ(shell("dpkg --print-architecture").out, VELT_PACKAGE_ARCH "\n");
    for (const char* package : Packages) {
        ASSERT_TRUE(exists(packageFile(package))) << packageFile(package);
        EXPECT_EQ(field(package, "Package"), package + std::string("\n"));
        EXPECT_EQ(field(package, "Version"), VELT_VERSION "\n") << package;
        EXPECT_NE(field(package, "Maintainer").find('@'), std::string::npos) << package;
        // A summary, then a longer text.
        std::string description = field(package, "Description");
        EXPECT_GT(description.find('\n'), 10u) << package << ": " << description;
        EXPECT_GT(description.size() - description.find('\n'), 200u) << package << ": " << description;
    }

    struct Field {
        const char* package;
        const char* name;
        const char* holds;
    };
    const Field fields[] = {
        { "velt", "Section", "net\n" },
        { "velt", "Description", "Direct Connect" },
        // Its own library of exactly its own version; the rest taken from
        // the binaries: the C and C++ run-time and OpenSSL.
        { "velt", "Depends", "libveltscript1 (= " VELT_VERSION ")" },
        { "velt", "Depends", "libc6 (>= " },
        { "velt", "Depends", "libstdc++6" },
        { "velt", "Depends", "libssl" },
        { "libveltscript1", "Section", "libs\n" },
        { "libveltscript1", "Description", "shared library" },
        { "libveltscript1", "Depends", "libc6 (>= " },
        { "libveltscript1", "Depends", "libstdc++6" },
        { "libveltscript-dev", "Section", "libdevel\n" },
        { "libveltscript-dev", "Description", "development files" },
    };
    for (const Field& row : fields) {
        std::string value = field(row.package, row.name);
        EXPECT_NE(value.find(row.holds), std::string::npos) << row.package << " " << row.name << ": " << value;
    }
    // The library needs nothing of the programs; the programs name their
    // library once; the embedder's files need the library and nothing else.
    EXPECT_EQ(field("libveltscript1", "Depends").find("velt"), std::string::npos);
    std::string programs = field("velt", "Depends");
    EXPECT_EQ(programs.find("libveltscript"), programs.rfind("libveltscript")) << programs;
    EXPECT_EQ(field("libveltscript-dev", "Depends"), "libveltscript1 (= " VELT_VERSION ")\n");
}

TEST(Package, TheLoaderHearsOfTheLibraryThroughTheTrigger)
{
    // What a package built against the library depends on, and the
    // loader's cache hears of it through dpkg's trigger: no package runs a
    // maintainer script.
    EXPECT_EQ(controlFile("libveltscript1", "shlibs"), "libveltscript 1 libveltscript1 (= " VELT_VERSION ")\n");
    EXPECT_EQ(controlFile("libveltscript1", "triggers"), "activate-noawait ldconfig\n");
    for (const char* package : Packages) {
        for (const char* script : { "preinst", "postinst", "prerm", "postrm" })
            EXPECT_EQ(controlFile(package, script), "") << package << " " << script;
        if (std::string(package) != "libveltscript1") {
            EXPECT_EQ(controlFile(package, "shlibs"), "") << package;
            EXPECT_EQ(controlFile(package, "triggers"), "") << package;
        }
    }
}

TEST(Package, EachHoldsItsOwnFilesAlone)
{
    const std::string library = LibDir + "/libveltscript.so";
    const std::pair<const char*, std::vector<std::string>> packages[] = {
        { "libveltscript1", { library + ".1", library + "." VELT_VERSION,
            "usr/share/doc/libveltscript1/changelog.gz", "usr/share/doc/libveltscript1/copyright" } },
        { "libveltscript-dev", { library, LibDir + "/pkgconfig/veltscript.pc", "usr/include/velt/VeltScript.h",
            "usr/share/doc/libveltscript-dev/changelog.gz", "usr/share/doc/libveltscript-dev/copyright" } },
    };
    for (const auto& package : packages)
        EXPECT_EQ(contentsOf(package.first), sorted(package.second)) << package.first;
    // What the programs' package holds is below; nothing of the others.
    std::vector<std::string> programs = contentsOf("velt");
    EXPECT_FALSE(programs.empty());
    for (const std::string& path : programs) {
        EXPECT_EQ(path.find("libveltscript"), std::string::npos) << path;
        EXPECT_NE(path.rfind("usr/", 0), std::string::npos) << path;
        EXPECT_EQ(path.rfind("usr/include/", 0), std::string::npos) << path;
        EXPECT_EQ(path.find("/pkgconfig/"), std::string::npos) << path;
    }
}

TEST(Package, EachCarriesTheLicenceInDebiansMachineReadableForm)
{
    const std::string heading = "MIT License\n\nCopyright (c) 2026-2027 Velt developers\n\n";
    const std::string licence = readFile(VELT_SOURCE_DIR "/LICENSE");
    ASSERT_EQ(licence.substr(0, heading.size()), heading) << licence;
    const std::string terms = licence.substr(heading.size());
    ASSERT_NE(terms.find("Permission is hereby granted, free of charge"), std::string::npos) << terms;

    const std::string form = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";
    const std::string files = "\n\nFiles: *\nCopyright: 2026-2027 Velt developers\nLicense: Expat\n";
    const std::string text = "\n\nLicense: Expat\n";
    for (const char* package : Packages) {
        std::string copyright = packagedFile(package, "usr/share/doc/" + std::string(package) + "/copyright");
        EXPECT_EQ(copyright.substr(0, form.size()), form) << package << ": " << copyright;
        EXPECT_NE(copyright.find("\nUpstream-Name: velt\n"), std::string::npos) << package << ": " << copyright;
        EXPECT_NE(copyright.find(files), std::string::npos) << package << ": " << copyright;
        // The licence's own text, each line indented, "." for an empty one.
        size_t at = copyright.find(text);
        ASSERT_NE(at, std::string::npos) << package << ": " << copyright;
        std::string unindented;
        for (const std::string& line : linesOf(copyright.substr(at + text.size())))
            unindented += (line == " ." ? "" : line.substr(line.rfind(' ', 0) == 0 ? 1 : 0)) + "\n";
        EXPECT_EQ(unindented, terms) << package;
    }
}

TEST(Package, EachCarriesTheChangelogGzippedAsDebianKeepsIt)
{
    const std::string changelog = readFile(VELT_SOURCE_DIR "/packaging/changelog");
    EXPECT_EQ(changelog.rfind("velt (" VELT_VERSION ") ", 0), 0u) << "the newest entry is not this version's";
    // gzip -9n: no name and no time in the header, the best compression.
    const std::string gzipHeader = " 1f 8b 08 00 00 00 00 00 02 03\n";
    // Reads to the end, so that tar never writes into a pipe closed early.
    const std::string firstTenBytes = "{ head -c 10; cat >/dev/null; } | od -An -tx1";
    for (const char* package : Packages) {
        const std::string path = "usr/share/doc/" + std::string(package) + "/changelog.gz";
        EXPECT_EQ(packagedFile(package, path, "gzip -dc"), changelog) << package;
        EXPECT_EQ(packagedFile(package, path, firstTenBytes), gzipHeader) << package;
    }
    for (const char* page : { "usr/share/man/man1/velt.1.gz", "usr/share/man/man1/velt-host.1.gz" })
        EXPECT_EQ(packagedFile("velt", page, firstTenBytes), gzipHeader) << page;
}

// Debian's own checker, where the machine has it: no error on any package.
TEST(Package, LintianFindsNoError)
{
    if (shell("command -v lintian").status != 0)
        GTEST_SKIP() << "lintian is not installed";
    std::string files;
    for (const char* package : Packages)
        files += " '" + packageFile(package) + "'";
    Outcome checked = shell("lintian --fail-on error" + files, "", std::chrono::milliseconds(300000));
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out.find("\nE: "), std::string::npos) << checked.out;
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
    for (const char* library : { "libveltscript.so", "libveltscript.so.1", "velt/libchatlink.so", "velt/libwebfetch.so" })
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

TEST_F(RuntimePackages, ProgramsFindTheirLibraryBesideThem)
{
    EXPECT_FALSE(exists(installed(LibDir + "/libveltscript.so"))) << "the embedder's link came with the run-time";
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
    // The packages' own documentation files stay in the packages.
    for (const char* file : { "/share/doc/velt/copyright", "/share/doc/velt/changelog", "/share/doc/libveltscript1" })
        EXPECT_FALSE(exists(prefix + file)) << file;
    std::string bot = dir.write("bot.js", "velt_console(http_escape(\"a b\")); host_quit();");
    ChildProcess host(prefix + "/bin/velt-host", { "libwebfetch.so", bot });
    EXPECT_EQ(host.waitForExit(), 0) << host.output();
    EXPECT_EQ(host.output(), "a%20b\n");
}

} // namespace
