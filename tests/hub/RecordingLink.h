#pragma once
// A link that is up until closed, keeps everything sent over it and hands
// out bytes the test puts in: for watching what a hub client writes.

#include "net/StreamLink.h"

#include <string>

namespace hubtest {

class RecordingLink : public StreamLink {
public:
    // What was sent, the record shared with the test that gave the link away.
    struct Record {
        std::string sent;
        bool closed = false;
    };

    explicit RecordingLink(Record& record) : record_(record) {}

    bool isConnected() const override { return !record_.closed; }
    const std::string& failure() const override { return failure_; }
    void receive() override {}
    std::string takeReceived() override { return std::string(); }
    bool hasReceived() const override { return false; }
    void send(const char* text) override { record_.sent += text; }
    void close() override { record_.closed = true; }
    int descriptor() const override { return -1; }

private:
    Record& record_;
    std::string failure_;
};

} // namespace hubtest
