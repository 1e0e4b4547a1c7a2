#pragma once
// The texts bots keep between runs: one file per name in one folder of the
// user's own, each write atomic and durable (a temporary file in the same
// folder, flushed to disk, renamed over the old one, the folder flushed),
// so that a kill or a power cut leaves the old text or the new, never a
// torn one. Names are plain file names only, so nothing outside the folder
// can be named; sizes are bounded per file and for the folder.

#include <cstddef>
#include <string>
#include <vector>

struct FileStoreLimits {
    size_t fileBytes = size_t(16) << 20;
    size_t folderBytes = size_t(256) << 20;
};

class FileStore {
public:
    static constexpr size_t MaxNameBytes = 100;

    // Nothing is touched until the first put: it makes the folder (0700)
    // when missing. Reading, removing and listing make nothing.
    FileStore(const std::string& folder, const FileStoreLimits& limits);

    // For the owner's start: removes what writers killed half way left in
    // the folder, if there is one, without making it.
    void removeStaleTemporaries();

    // Letters, digits, '.', '-' and '_', 1 to MaxNameBytes bytes, not
    // starting with '.'.
    static bool isValidName(const std::string& name);

    const std::string& folder() const { return folder_; }
    const FileStoreLimits& limits() const { return limits_; }

    // Each gives an empty text on success, otherwise why it failed (and then
    // nothing stored has changed). get's found is false when no text is
    // stored under the name.
    std::string get(const std::string& name, std::string& text, bool& found);
    std::string put(const std::string& name, const std::string& text);
    // removed is false when nothing was stored under the name.
    std::string remove(const std::string& name, bool& removed);
    // The stored names, sorted.
    std::string list(std::vector<std::string>& names);

private:
    std::string prepare();
    bool folderIsMissing() const;
    std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }
    // The bytes the folder's texts take, leaving out the one named.
    size_t storedBytesBesides(const std::string& name);
    std::string writeTemporary(const std::string& text, std::string& temporary);

    std::string folder_;
    FileStoreLimits limits_;
    bool prepared_ = false;
    unsigned long written_ = 0;
};
