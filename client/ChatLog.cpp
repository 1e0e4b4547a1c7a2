#include "client/ChatLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const DefaultPort = "411";

// Every missing directory on the way, as mkdir -p; private to the user, as
// the logs are.
bool makeDirectories(const std::string& directory)
{
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        std::string prefix = directory.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool writeAll(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

ChatLog::ChatLog() { utf8_.select("UTF-8"); }

ChatLog::~ChatLog() { close(); }

std::string ChatLog::fileName(const std::string& hubAddress)
{
    // The same hub typed with or without its default port is one file.
    std::string name = hubAddress.find(':') == std::string::npos ? hubAddress + ":" + DefaultPort : hubAddress;
    for (char& c : name) {
        if (c == ':' || c == '/')
            c = '_';
    }
    return name + ".log";
}

bool ChatLog::open(const std::string& directory, const std::string& hubAddress)
{
    close();
    path_ = directory + "/" + fileName(hubAddress);
    error_.clear();
    if (directory.empty())
        errno = ENOENT;
    if (directory.empty() || !makeDirectories(directory))
        return fail();
    // Only ever appended to; a new file is the user's alone.
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    return descriptor_ >= 0 || fail();
}

void ChatLog::close()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
}

bool ChatLog::append(const std::string& stamp, const std::string& shown)
{
    if (!isOpen())
        return false;
    // A message of several lines gets the stamp on each, as each is a line
    // of the file; the whole of it goes out in one write.
    const std::string text = utf8_.toUtf8(shown);
    std::string entry;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        entry += stamp + " " + text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return writeAll(descriptor_, entry) || fail();
}

bool ChatLog::fail()
{
    error_ = std::strerror(errno);
    close();
    return false;
}
