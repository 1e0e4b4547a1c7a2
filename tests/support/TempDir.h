#pragma once
// A fresh directory under /tmp for one test, removed with everything in it
// when the test is done.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// All bytes of a file; empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/velt-test-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempDir()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    // Writes a file in the directory and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::string path_;
};

} // namespace testsupport
