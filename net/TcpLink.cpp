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
    if (!state_->handle.isOpen())
        return;
    state_->connected = true;
    receive();
}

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
    received.resize(before + most);
    size_t count = 0;
    const platform::IoResult result = state_->handle.receive(&received[before], most, count);
    received.resize(before + (result == platform::IoResult::Done ? count : 0));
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
    size_t count = 0;
    // A partial send is not followed up: there is no send queue.
    if (state_->handle.send(text, std::strlen(text), count) == platform::IoResult::Failed)
        close();
}

void TcpLink::close()
{
    if (!state_->connected)
        return;
    state_->handle.close();
    state_->connected = false;
}
