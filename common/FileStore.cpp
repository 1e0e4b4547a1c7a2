/*
 * Keeps each text as one file in a single folder and reports failures as messages, an empty
 * message meaning success. A write makes sure the folder is ready, checks the size limits, writes
 * and flushes a temporary file, renames it over the final name and then flushes the folder. Reads,
 * removals and listings first ask whether the folder is there, and treat a missing one as an empty
 * store. The object remembers that its folder has been prepared and counts its temporaries, whose
 * names carry the process id so that leftovers of dead writers can be swept.
 */
#include "common/FileStore.h"

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary file is ".put-PID-N": never a valid name, so no script sees
// or touches one, and the PID tells whose it is.
const char TemporaryPrefix[] = ".put-";

std::string systemReason() { return std::strerror(errno); }

// A process of that id still runs (possibly another user's).
bool processIsAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The PID in a temporary file's name, or 0 when it names none.
long temporaryOwner(const char* name)
{
    // The array's size counts its closing zero byte, hence the minus one here and below.
    if (std::strncmp(name, TemporaryPrefix, sizeof TemporaryPrefix - 1) != 0)
        return 0;
    // Parsing stops at the first character that is not a digit: ".put-123-4" gives 123, while
    // ".put-x" gives 0 and is therefore never swept.
    return std::strtol(name + sizeof TemporaryPrefix - 1, nullptr, 10);
}

// A rename or an unlink is durable only once the folder itself is on disk.
bool syncFolder(const std::string& folder)
{
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool ok = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return ok;
}

bool readAll(int descriptor, std::string& text, size_t expected)
{
    text.clear();
    // The expected size only reserves memory; the loop reads until end of file. On failure the
    // part already read stays in text, and get clears it.
    text.reserve(expected);
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        // A signal arriving before any byte was read is no failure, so the read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<size_t>(n));
    }
}

std::string mebibytes(size_t bytes)
{
    // Whole multiples of 1048576 are shown in MiB, others exactly: 16777216 gives "16 MiB", 1000
    // gives "1000 bytes".
    return bytes % (size_t(1) << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// The folder's entries, closed whatever happens.
class FolderReader {
public:
    explicit FolderReader(const std::string& folder) : folder_(::opendir(folder.c_str())) {}
    ~FolderReader()
    {
        if (folder_)
            ::closedir(folder_);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;
    bool isOpen() const { return folder_ != nullptr; }
    const char* next()
    {
        // The name points into storage that a later readdir may overwrite, so callers copy what
        // they keep. The folder must be open.
        const dirent* entry = ::readdir(folder_);
        return entry ? entry->d_name : nullptr;
    }

private:
    DIR* folder_;
};

} // namespace

FileStore::FileStore(const std::string& folder, const FileStoreLimits& limits) : folder_(folder), limits_(limits) {}

bool FileStore::isValidName(const std::string& name)
{
    // Refusing a leading dot rules out ".", ".." and the temporaries; the character check below
    // rules out '/', so a valid name stays inside the folder.
    if (name.empty() || name.size() > MaxNameBytes || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == '_';
    });
}

std::string FileStore::prepare()
{
    if (prepared_)
        return std::string();
    if (folder_.empty())
        return "there is no data folder (neither XDG_DATA_HOME nor HOME is set)";
    struct stat info {};
    // Looked up before the folder is made, so that only a folder created here gets its mode set;
    // an existing one keeps the user's.
    const bool existed = ::stat(folder_.c_str(), &info) == 0;
    if (!platform::makeDirectories(folder_))
        return "cannot make the folder " + folder_ + ": " + systemReason();
    if (!existed)
        ::chmod(folder_.c_str(), 0700);  // whatever the umask left of it
    removeStaleTemporaries();
    // Set only after success, so a failed preparation is tried again by the next put.
    prepared_ = true;
    return std::string();
}

// Reading makes nothing: a folder that is not there holds no texts.
bool FileStore::folderIsMissing() const
{
    struct stat info {};
    // Only ENOENT counts as missing; after other stat errors the caller goes on, and its own call
    // reports the reason.
    return !prepared_ && (folder_.empty() || (::stat(folder_.c_str(), &info) != 0 && errno == ENOENT));
}

// What a writer killed half way left: its process is gone (or it is this
// one, starting afresh with a PID that was used before).
void FileStore::removeStaleTemporaries()
{
    if (folder_.empty())
        return;
    FolderReader reader(folder_);
    // Names are gathered first and unlinked afterwards, so the folder does not change while it is
    // being read.
    std::vector<std::string> stale;
    while (const char* name = reader.isOpen() ? reader.next() : nullptr) {
        const long owner = temporaryOwner(name);
        if (owner != 0 && (owner == static_cast<long>(::getpid()) || !processIsAlive(owner)))
            stale.push_back(name);
    }
    for (const std::string& name : stale)
        ::unlink(pathOf(name).c_str());
}

std::string FileStore::get(const std::string& name, std::string& text, bool& found)
{
    found = false;
    text.clear();
    if (folderIsMissing())
        return std::string();
    std::string problem;
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps a FIFO
    // without a writer from hanging the open. The type and size are then checked on the
    // descriptor, so they belong to the very file that is read.
    int descriptor = ::open(pathOf(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return errno == ENOENT ? std::string() : "cannot read " + name + ": " + systemReason();
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        problem = name + " is not a plain file";
    else if (static_cast<size_t>(info.st_size) > limits_.fileBytes)
        problem = name + " is larger than " + mebibytes(limits_.fileBytes);
    else if (!readAll(descriptor, text, static_cast<size_t>(info.st_size)))
        problem = "cannot read " + name + ": " + systemReason();
    ::close(descriptor);
    found = problem.empty();
    if (!found)
        text.clear();
    return problem;
}

size_t FileStore::storedBytesBesides(const std::string& name)
{
    FolderReader reader(folder_);
    size_t total = 0;
    while (const char* entry = reader.isOpen() ? reader.next() : nullptr) {
        struct stat info {};
        // The text about to be replaced is left out. With a 256 MiB limit and 250 MiB stored,
        // replacing a 10 MiB text by 12 MiB counts as 240 + 12 and fits.
        if (entry != name && isValidName(entry) && ::lstat(pathOf(entry).c_str(), &info) == 0
            && S_ISREG(info.st_mode))
            total += static_cast<size_t>(info.st_size);
    }
    return total;
}

std::string FileStore::writeTemporary(const std::string& text, std::string& temporary)
{
    temporary = pathOf(TemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(++written_));
    // O_EXCL makes an existing file of that name an error instead of overwriting it.
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return "cannot write in " + folder_ + ": " + systemReason();
    std::string problem;
    // The contents must reach the disk before the rename, or a power cut could leave the final
    // name on an incomplete file.
    if (!platform::writeAll(descriptor, text) || ::fsync(descriptor) != 0)
        problem = "cannot write in " + folder_ + ": " + systemReason();
    // Closing can still report a write error; an earlier problem keeps its own message.
    if (::close(descriptor) != 0 && problem.empty())
        problem = "cannot write in " + folder_ + ": " + systemReason();
    if (!problem.empty())
        ::unlink(temporary.c_str());
    return problem;
}

std::string FileStore::put(const std::string& name, const std::string& text)
{
    std::string problem = prepare();
    if (!problem.empty())
        return problem;
    if (text.size() > limits_.fileBytes)
        return "the text is larger than " + mebibytes(limits_.fileBytes) + " (" + std::to_string(text.size())
            + " bytes)";
    if (storedBytesBesides(name) + text.size() > limits_.folderBytes)
        return "the folder would hold more than " + mebibytes(limits_.folderBytes);
    std::string temporary;
    problem = writeTemporary(text, temporary);
    if (!problem.empty())
        return problem;
    if (::rename(temporary.c_str(), pathOf(name).c_str()) != 0) {
        // The message is built before the unlink, which could change errno.
        problem = "cannot store " + name + ": " + systemReason();
        ::unlink(temporary.c_str());
        return problem;
    }
    if (!syncFolder(folder_))
        return "cannot flush " + folder_ + ": " + systemReason();
    return std::string();
}

std::string FileStore::remove(const std::string& name, bool& removed)
{
    removed = false;
    if (folderIsMissing())
        return std::string();
    struct stat info {};
    // lstat examines a link itself, so a symbolic link is refused below as not a plain file.
    if (::lstat(pathOf(name).c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : "cannot remove " + name + ": " + systemReason();
    if (!S_ISREG(info.st_mode))
        return name + " is not a plain file";
    if (::unlink(pathOf(name).c_str()) != 0)
        return "cannot remove " + name + ": " + systemReason();
    removed = true;
    if (!syncFolder(folder_))
        return "cannot flush " + folder_ + ": " + systemReason();
    return std::string();
}

std::string FileStore::list(std::vector<std::string>& names)
{
    names.clear();
    if (folderIsMissing())
        return std::string();
    FolderReader reader(folder_);
    if (!reader.isOpen())
        return "cannot read " + folder_ + ": " + systemReason();
    while (const char* entry = reader.next()) {
        struct stat info {};
        // An entry that vanishes between the two calls is just skipped.
        if (isValidName(entry) && ::lstat(pathOf(entry).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(entry);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return std::string();
}
