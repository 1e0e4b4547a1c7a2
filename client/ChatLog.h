#pragma once
// The chat log: what the main window shows from a hub, appended to one file
// per hub address, each line after its date and time. Every line is written
// to the file at once, so a client that is killed loses none it showed.

#include "common/TextEncoding.h"

#include <string>

class ChatLog {
public:
    ChatLog();
    ~ChatLog();
    ChatLog(const ChatLog&) = delete;
    ChatLog& operator=(const ChatLog&) = delete;

    // The file for a hub address: "hub.example.org:411" and "hub.example.org"
    // both give "hub.example.org_411.log"; no '/' of the address survives.
    static std::string fileName(const std::string& hubAddress);

    // Opens the address's file in directory for appending, creating the
    // directory (mode 0700) and the file (mode 0600) when missing. False,
    // with the reason in error(), when that fails; nothing is logged then.
    bool open(const std::string& directory, const std::string& hubAddress);
    void close();
    bool isOpen() const { return descriptor_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // Appends shown, each of its lines after stamp and a space, as UTF-8:
    // bytes that are not (a hub's text read without its encoding) are written
    // as U+FFFD. False, with the reason in error(), when it could not be
    // written; the log is closed then, so a failure is met once.
    bool append(const std::string& stamp, const std::string& shown);

private:
    bool fail();

    TextEncoding utf8_;
    int descriptor_ = -1;
    std::string path_;
    std::string error_;
};
