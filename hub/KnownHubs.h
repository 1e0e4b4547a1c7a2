#pragma once
// The keyprints of the TLS hubs the user has joined, trusted on first use:
// one line per hub, "HOST:PORT SHA256/KEYPRINT", in a file only the user
// may read or write. Lines starting with '#' and lines that are not of that
// form are skipped, and kept.

#include <string>

class KnownHubs {
public:
    explicit KnownHubs(std::string path) : path_(std::move(path)) {}

    // $XDG_DATA_HOME/velt/known_hubs, or ~/.local/share/velt/known_hubs when
    // it is unset; empty when neither variable is set.
    static std::string defaultPath();
    static std::string defaultPath(const char* xdgDataHome, const char* home);

    const std::string& path() const { return path_; }
    // The keyprint remembered for the hub ("host:port"), empty when none is.
    std::string find(const std::string& hub) const;
    // Appends the hub's line, making the file (mode 0600) and its folders as
    // needed; false with the reason in words when it cannot.
    bool remember(const std::string& hub, const std::string& keyprint, std::string& error) const;
    // Makes keyprint the one remembered for the hub, in place of any other:
    // the hub's lines give way to the new one, every other line stays. The
    // file is replaced whole, never left half written; false with the
    // reason in words when it cannot be.
    bool replace(const std::string& hub, const std::string& keyprint, std::string& error) const;

private:
    std::string path_;
};
