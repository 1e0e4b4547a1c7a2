#pragma once
// A scripted NMDC hub for tests, on 127.0.0.1 and an ephemeral port: greets
// every connection with a lock, sends whatever bytes a test gives it in as
// many writes as it likes, closes on demand and records everything each
// client sends. It knows no protocol beyond the greeting; the test plays the
// hub's part. Also loads the byte streams recorded from a real hub so that
// they can be replayed whole or in their original TCP chunks.

#include "tests/support/LoopbackServer.h"
#include "tests/support/Waiting.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// One connection as recorded from a real hub (tests/fixtures/real-hub/<scenario>/connN.*).
struct RecordedStream {
    bool valid = false;              // all files read and the chunk sizes add up
    std::string hubSent;             // connN.s2c.bin: every byte hub -> client
    std::vector<std::string> chunks; // hubSent cut into the TCP chunks connN.log shows
    bool hubClosed = false;          // the log ends the hub's side with <EOF>
    std::string clientSent;          // connN.c2s.bin: what the recorded client sent
};

// folder is the scenario's directory; connection counts from 1, as the files do.
RecordedStream loadRecordedStream(const std::string& folder, int connection);

class ScriptedHub {
public:
    // A lock of the shape real hubs send.
    static const char* const DefaultLock;

    // Greets each connection with "$Lock <lock>|" as soon as it is accepted;
    // an empty lock greets with nothing.
    explicit ScriptedHub(const std::string& lock = DefaultLock);

    int port() const { return server_.port(); }
    size_t connectionCount() const { return server_.connectionCount(); }
    // The index-th accepted connection (0-based), waiting for it; null on time-out.
    std::shared_ptr<LoopbackConnection> connection(size_t index = 0,
        std::chrono::milliseconds timeout = Patience);

    // One write.
    void send(const std::string& bytes, size_t index = 0);
    // Each piece in a write of its own; between(piece) runs after each write,
    // so the test can let the client take that piece in before the next.
    void sendPieces(const std::vector<std::string>& pieces,
        const std::function<void(const std::string&)>& between = {}, size_t index = 0);
    // A recorded stream: whole in one write, or chunk by chunk as sendPieces
    // does; closes the connection afterwards when the hub closed it.
    void play(const RecordedStream& stream, bool inChunks,
        const std::function<void(const std::string&)>& between = {}, size_t index = 0);
    void close(size_t index = 0);
    // Down for a while: new connections are refused until listen().
    void refuse() { server_.refuse(); }
    void listen() { server_.listen(); }

    // Everything the client sent on that connection so far.
    std::string received(size_t index = 0);
    bool waitFor(const std::string& text, size_t index = 0,
        std::chrono::milliseconds timeout = Patience);
    bool waitForClose(size_t index = 0, std::chrono::milliseconds timeout = Patience);

private:
    LoopbackServer server_;
};

} // namespace testsupport
