#include "hub/HubSession.h"

#include "common/StringUtil.h"
#include "net/TcpLink.h"
#include "platform/Clock.h"

#include <vector>

namespace {

constexpr size_t QueueHighWater = 1024;
// As long as a hub may take to answer our connect.
constexpr uint32_t AnswerTimeLimitMs = TcpLink::DefaultConnectTimeLimitMs;

} // namespace

HubSession::HubSession(const char* delimiter, size_t maxPending)
    : delimiter_(delimiter), maxPending_(maxPending), link_(new TcpLink())
{
}

void HubSession::attach(std::unique_ptr<StreamLink> link, const std::string& host)
{
    link_ = std::move(link);
    attachTick_ = platform::tickCount();
    setKeepAlive(keepAlive_);
    link_->receive();
    queue(HubEventKind::Log, "CONN", host);
}

void HubSession::setKeepAlive(const HubKeepAlive& settings)
{
    keepAlive_ = settings;
    link_->keepAlive(keepAlive_.idleSeconds, keepAlive_.intervalSeconds, keepAlive_.probes);
    lastSendTick_ = platform::tickCount();
}

bool HubSession::quietTooLong() const
{
    return link_->isConnected() && platform::tickCount() - lastSendTick_ >= keepAlive_.quietSendMs;
}

void HubSession::expectAnswer(const std::string& cause, char foreignLead)
{
    wrongProtocolCause_ = cause;
    foreignLead_ = foreignLead;
}

bool HubSession::answerOverdue() const
{
    return !answered_ && !wrongProtocolCause_.empty() && link_->isConnected()
        && platform::tickCount() - attachTick_ >= AnswerTimeLimitMs;
}

bool HubSession::opensForeign(const std::string& data) const
{
    return !answered_ && foreignLead_ != 0 && !wrongProtocolCause_.empty() && link_->isConnected()
        && pending_.empty() && !data.empty() && data[0] == foreignLead_;
}

// One line says what is likely wrong; no "Disconnected" follows it, and the
// owner sees a connection that is down, as after a failed connect.
void HubSession::giveUpOnProtocol()
{
    queue(HubEventKind::Status, std::string(), wrongProtocolCause_);
    wrongProtocolCause_.clear();
    gotData_ = false;
    link_->close();
}

void HubSession::queue(HubEventKind kind, std::string source, std::string text)
{
    if (kind == HubEventKind::Public || kind == HubEventKind::Private || kind == HubEventKind::Status)
        text = withoutLineEndCRs(text);
    events_.push_back(HubEvent { kind, std::move(source), std::move(text) });
}

void HubSession::send(const std::string& text, const std::string& logText)
{
    if (!link_->isConnected())
        return;
    queue(HubEventKind::Log, "SEND", logText);
    link_->send(text.c_str());
    lastSendTick_ = platform::tickCount();
    // Replies that come back quickly are then already buffered for the next poll.
    link_->receive();
}

void HubSession::poll(const PieceHandler& handle)
{
    // While the owner is behind, leave further bytes in the socket: a
    // log-in burst of a big hub then waits there (and in the hub) instead
    // of being parsed far ahead into a queue of events. Order is unchanged.
    link_->flush();
    if (events_.size() >= QueueHighWater)
        return;
    link_->receive();
    if (!link_->isConnected()) {
        // What the link took in before it found the connection closed is
        // still the hub's: often the very reason it closed.
        std::string last = link_->takeReceived();
        if (!last.empty())
            frame(last, handle);
        // Armed by data only: a connection that never delivered a byte is
        // not reported, and a lost one is reported once.
        if (gotData_) {
            gotData_ = false;
            queue(HubEventKind::Disconnected);
        }
        return;
    }
    std::string data = link_->takeReceived();
    if (!data.empty())
        frame(data, handle);
    if (answerOverdue())
        giveUpOnProtocol();
}

void HubSession::frame(const std::string& data, const PieceHandler& handle)
{
    if (data.empty())
        return;
    const bool foreign = opensForeign(data);
    queue(HubEventKind::Log, "RECV", data);
    gotData_ = true;
    if (foreign) {
        giveUpOnProtocol();
        return;
    }
    // Only the new batch is scanned; pending is joined to its first piece
    // once a delimiter arrives, so a hub that never sends one costs no
    // re-scans.
    std::vector<std::string> pieces = splitString(data, delimiter_);
    if (pieces.size() >= 2) {
        pending_ += pieces.front();
        pieces.front().swap(pending_);
        pending_.clear();
    }
    if (!pieces.back().empty())
        pending_ += pieces.back();
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        handle(pieces[i]);
    if (pending_.size() > maxPending_) {
        // No hub command is this long; a hub that never ends its command
        // would otherwise grow it until memory runs out. The rest of it, up
        // to the next delimiter, then arrives as a piece of its own.
        pending_.clear();
        pending_.shrink_to_fit();
        queue(HubEventKind::Log, "ERROR", "Command too long");
    }
}

HubEvent HubSession::next()
{
    if (events_.empty())
        return HubEvent();
    HubEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

bool HubSession::hasQueuedEvents() const
{
    return !events_.empty() || link_->hasReceived() || (gotData_ && !link_->isConnected());
}

std::string withoutLineEndCRs(const std::string& text)
{
    if (text.find('\r') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t end = text.find_first_not_of('\r', i);
        if (end == i) {
            out += text[i++];
            continue;
        }
        // A run of CRs goes when a line break or the end follows it; CRs
        // inside a line are the sender's and stay.
        if (end == std::string::npos)
            break;
        if (text[end] != '\n')
            out.append(text, i, end - i);
        i = end;
    }
    return out;
}
