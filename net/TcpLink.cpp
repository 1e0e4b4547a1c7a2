/*
 * Runs one TCP connection as a polled link: the constructors hand an open socket to start, which
 * alone marks the link connected, and a closed or failed socket ends it through close. Incoming
 * bytes gather in one buffer until the owner takes them. Outgoing text goes straight to the socket
 * while nothing is queued; otherwise it joins the queue, which flush drains in order.
 */
#include "net/TcpLink.h"

#include "platform/ConnectAttempt.h"
#include "platform/Socket.h"

#include <cstring>

namespace {
constexpr size_t ReceiveChunk = 4096;
}

struct TcpLink::State {
    platform::Socket handle;
    bool connected = false;
    std::string failure;
    std::string received;
    // Bytes given to send that the socket has not taken yet, from sentUpTo.
    std::string unsent;
    // Never beyond unsent.size(): the two are equal, usually both 0, when nothing waits.
    size_t sentUpTo = 0;
};

TcpLink::TcpLink(const char* host, int port, int connectTimeLimitMs) : state_(new State)
{
    state_->handle = platform::Socket::connectTcp(host, port, connectTimeLimitMs, state_->failure);
    start();
}

TcpLink::TcpLink(platform::ConnectAttempt& ended) : state_(new State)
{
    state_->handle = ended.takeSocket();
    state_->failure = ended.failure();
    start();
}

void TcpLink::start()
{
    // A connect that failed leaves the link unconnected, with the reason already in failure.
    if (!state_->handle.isOpen())
        return;
    state_->connected = true;
    receive();
}

// connected stays false, so send and receive return at once and failure is empty.
TcpLink::TcpLink() : state_(new State) {}

TcpLink::~TcpLink() { close(); }

bool TcpLink::isConnected() const { return state_->connected; }

const std::string& TcpLink::failure() const { return state_->failure; }

int TcpLink::descriptor() const { return state_->connected ? state_->handle.descriptor() : -1; }

void TcpLink::receive() { receive(ReceiveChunk); }

void TcpLink::receive(size_t most)
{
    if (!state_->connected)
        return;
    // Straight into the buffer's end: no copy through the stack.
    std::string& received = state_->received;
    const size_t before = received.size();
    // With 100 bytes buffered and most at 4096 the string grows to 4196; if 10 arrive it is cut
    // back to 110, and if none do, to 100.
    received.resize(before + most);
    size_t count = 0;
    const platform::IoResult result = state_->handle.receive(&received[before], most, count);
    received.resize(before + (result == platform::IoResult::Done ? count : 0));
    // WouldBlock keeps the link open. Bytes that came before the end stay buffered, so the owner
    // can still take them after isConnected turns false.
    if (result == platform::IoResult::Closed || result == platform::IoResult::Failed)
        close();
}

bool TcpLink::hasReceived() const { return !state_->received.empty(); }

void TcpLink::takeReceived(std::string& into)
{
    into.swap(state_->received);
    state_->received.clear();
}

std::string TcpLink::takeReceived()
{
    std::string taken;
    taken.swap(state_->received);
    return taken;
}

void TcpLink::send(const char* text)
{
    if (!state_->connected || !text)
        return;
    std::string& unsent = state_->unsent;
    const size_t length = std::strlen(text);
    // Counts only what has not gone out yet, plus this text, and is tested before any of the text
    // is sent or queued.
    if (unsent.size() - state_->sentUpTo + length > UnsentLimit) {
        close();
        return;
    }
    if (!hasUnsent()) {
        // The usual case: the socket takes it all and nothing is copied.
        size_t count = 0;
        const platform::IoResult result = state_->handle.send(text, length, count);
        if (result == platform::IoResult::Failed) {
            close();
            return;
        }
        if (result == platform::IoResult::Done && count == length)
            return;
        // When the socket would block nothing was taken, so the whole text is kept. If it took 600
        // of 1000 bytes, the last 400 are.
        const size_t taken = result == platform::IoResult::Done ? count : 0;
        unsent.assign(text + taken, length - taken);
        state_->sentUpTo = 0;
        return;
    }
    // Sending directly here would put this text ahead of older bytes still queued.
    unsent.append(text, length);
    flush();
}

void TcpLink::flush()
{
    std::string& unsent = state_->unsent;
    while (state_->connected && hasUnsent()) {
        size_t count = 0;
        const platform::IoResult result
            = state_->handle.send(unsent.data() + state_->sentUpTo, unsent.size() - state_->sentUpTo, count);
        if (result == platform::IoResult::Failed) {
            close();
            return;
        }
        // The socket is full: the rest waits for the next flush or send.
        if (result != platform::IoResult::Done)
            break;
        state_->sentUpTo += count;
    }
    // What has gone is dropped now and then rather than at every send, so
    // that a link kept behind by a slow reader moves each byte few times.
    if (state_->sentUpTo >= ReceiveChunk && state_->sentUpTo * 2 >= unsent.size()) {
        // With 10000 bytes queued, 4096 sent are left in place, as twice that is less than 10000;
        // once 5000 are sent, the other 5000 move to the front.
        unsent.erase(0, state_->sentUpTo);
        state_->sentUpTo = 0;
    }
    if (!hasUnsent()) {
        // A large post's room goes once it has left.
        std::string().swap(unsent);
        state_->sentUpTo = 0;
    }
}

bool TcpLink::hasUnsent() const { return state_->sentUpTo < state_->unsent.size(); }

void TcpLink::keepAlive(int idleSeconds, int intervalSeconds, int probes)
{
    if (state_->connected)
        state_->handle.keepAlive(idleSeconds, intervalSeconds, probes);
}

void TcpLink::close()
{
    // Makes a second close harmless, as when the destructor runs after the link has already ended.
    if (!state_->connected)
        return;
    state_->handle.close();
    state_->connected = false;
    // Unsent bytes are dropped and their memory released, while received and failure stay
    // readable.
    std::string().swap(state_->unsent);
    state_->sentUpTo = 0;
}
