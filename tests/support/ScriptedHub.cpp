/*
 * Loads recorded hub connections from disk and plays a hub's side of the conversation to a test's
 * client. Loading cuts the recorded hub bytes into chunks by the sizes in the log, and play()
 * sends them whole or chunk by chunk through sendPieces(). The calls that take an index find their
 * connection through connection(), which waits for the client to arrive. When none arrives in
 * time, sends and closes do nothing, and reads and waits return an empty string or false.
 */
#include "tests/support/ScriptedHub.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

namespace {

bool readFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The log's hub-side lines: "  <seconds> S>C chunk <n> bytes" and "  <seconds> S>C <EOF>".
bool readChunkSizes(const std::string& log, std::vector<size_t>& sizes, bool& hubClosed)
{
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string seconds, direction, what;
        // Lines with fewer than three words and lines of the other direction are skipped, so only
        // the hub's chunks are counted.
        if (!(words >> seconds >> direction >> what) || direction != "S>C")
            continue;
        if (what == "<EOF>") {
            hubClosed = true;
        } else if (what == "chunk") {
            size_t size = 0;
            // A chunk without a readable size fails the whole log, since every later cut would
            // land at the wrong offset.
            if (!(words >> size))
                return false;
            sizes.push_back(size);
        }
    }
    return true;
}

} // namespace

RecordedStream loadRecordedStream(const std::string& folder, int connection)
{
    RecordedStream stream;
    std::string base = folder + "/conn" + std::to_string(connection);
    std::string log;
    std::vector<size_t> sizes;
    if (!readFile(base + ".s2c.bin", stream.hubSent) || !readFile(base + ".c2s.bin", stream.clientSent)
        || !readFile(base + ".log", log) || !readChunkSizes(log, sizes, stream.hubClosed))
        return stream;
    size_t at = 0;
    for (size_t size : sizes) {
        // Returning here leaves valid false, although chunks already holds the pieces cut so far.
        if (at + size > stream.hubSent.size())
            return stream;
        stream.chunks.push_back(stream.hubSent.substr(at, size));
        at += size;
    }
    // Left-over bytes are a mismatch too: sizes 3 and 4 fit 7 recorded bytes, but not 8.
    stream.valid = at == stream.hubSent.size();
    return stream;
}

const char* const ScriptedHub::DefaultLock = "EXTENDEDPROTOCOL_scripted_hub_lock_0123456789 Pk=ScriptedHub";

ScriptedHub::ScriptedHub(const std::string& lock)
{
    if (lock.empty())
        return;
    std::string greeting = "$Lock " + lock + "|";
    // The greeting is captured by copy because the callback runs later on the accept thread, when
    // this local string is gone.
    server_.onAccept([greeting](LoopbackConnection& connection) { connection.send(greeting); });
}

std::shared_ptr<LoopbackConnection> ScriptedHub::connection(size_t index, std::chrono::milliseconds timeout)
{
    return server_.connection(index, timeout);
}

void ScriptedHub::send(const std::string& bytes, size_t index)
{
    if (auto peer = connection(index))
        peer->send(bytes);
}

void ScriptedHub::sendPieces(const std::vector<std::string>& pieces,
    const std::function<void(const std::string&)>& between, size_t index)
{
    auto peer = connection(index);
    if (!peer)
        return;
    for (const std::string& piece : pieces) {
        peer->send(piece);
        if (between)
            between(piece);
    }
}

void ScriptedHub::play(const RecordedStream& stream, bool inChunks,
    const std::function<void(const std::string&)>& between, size_t index)
{
    if (inChunks)
        sendPieces(stream.chunks, between, index);
    else
        sendPieces({ stream.hubSent }, between, index);
    if (stream.hubClosed)
        close(index);
}

void ScriptedHub::close(size_t index)
{
    if (auto peer = connection(index))
        peer->close();
}

std::string ScriptedHub::received(size_t index)
{
    auto peer = connection(index);
    return peer ? peer->received() : std::string();
}

bool ScriptedHub::waitFor(const std::string& text, size_t index, std::chrono::milliseconds timeout)
{
    // The timeout applies to the client's arrival and then afresh to the text, so the call can
    // take about twice as long.
    auto peer = connection(index, timeout);
    return peer && peer->waitFor(text, timeout);
}

bool ScriptedHub::waitForClose(size_t index, std::chrono::milliseconds timeout)
{
    // The arrival is waited for with connection()'s default of 5000 ms; timeout covers only the
    // closing.
    auto peer = connection(index);
    return peer && peer->waitForClose(timeout);
}

} // namespace testsupport
