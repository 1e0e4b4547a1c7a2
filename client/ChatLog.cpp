#include "client/ChatLog.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const DefaultPort = "411";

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
    if (directory.empty() || !platform::makeDirectories(directory))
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
    return platform::writeAll(descriptor_, entry) || fail();
}

bool ChatLog::fail()
{
    error_ = std::strerror(errno);
    close();
    return false;
}
