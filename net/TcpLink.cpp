#include "net/TcpLink.h"

#include "platform/Socket.h"

#include <cstring>

namespace {
constexpr size_t ReceiveChunk = 4096;
}

struct TcpLink::State {
    platform::Socket handle;
    bool connected = false;
    std::string received;
};

TcpLink::TcpLink(const char* host, int port) : state_(new State)
{
    state_->handle = platform::Socket::connectTcp(host, port);
    if (!state_->handle.isOpen())
        return;
    state_->connected = true;
    receive();
}

TcpLink::TcpLink() : state_(new State) {}

TcpLink::~TcpLink() { close(); }

bool TcpLink::isConnected() const { return state_->connected; }

int TcpLink::descriptor() const { return state_->connected ? state_->handle.descriptor() : -1; }

void TcpLink::receive()
{
    if (!state_->connected)
        return;
    char buffer[ReceiveChunk];
    size_t count = 0;
    switch (state_->handle.receive(buffer, sizeof buffer, count)) {
    case platform::IoResult::Done:
        state_->received.append(buffer, count);
        break;
    case platform::IoResult::WouldBlock:
        break;
    case platform::IoResult::Closed:
    case platform::IoResult::Failed:
        close();
        break;
    }
}

bool TcpLink::hasReceived() const { return !state_->received.empty(); }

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
