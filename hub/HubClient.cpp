#include "hub/HubClient.h"

#include "common/StringUtil.h"
#include "common/TextEncoding.h"
#include "hub/HubAddress.h"
#include "hub/HubConnectAttempt.h"
#include "hub/HubSession.h"

#include <vector>

namespace {

constexpr size_t MaxPendingBytes = 32 * 1024 * 1024;

bool isKeyByteEscaped(unsigned char value)
{
    return value == 0 || value == 5 || value == 36 || value == 96 || value == 124 || value == 126;
}

} // namespace

struct HubClient::State {
    // The nick in UTF-8, as the hub will know it, and in the hub's encoding.
    std::string nick;
    std::string hubNick;
    int64_t share = 0;
    ClientSoftware software;
    HubSession session { "|", MaxPendingBytes };
    bool passwordSent = false;
    UserList users;
    TextEncoding encoding; // passes bytes unchanged unless one is chosen

    void queue(HubEventKind kind, std::string source = std::string(), std::string text = std::string())
    {
        session.queue(kind, std::move(source), std::move(text));
    }

    // Sending: logText is what the "SEND" event shows.
    void send(const std::string& text, const std::string& logText) { session.send(text, logText); }

    // Receiving.
    void poll()
    {
        // NMDC's empty command keeps a quiet link open on hubs that drop
        // users who say nothing.
        if (session.quietTooLong())
            session.send("|", "|");
        session.poll([this](const std::string& piece) { handlePiece(piece); });
    }
    void handlePiece(const std::string& piece);
    void handleCommand(const std::string& piece);
    void handlePublic(const std::string& piece);

    // Commands, by name; each gets the parameter text.
    void onLock(const std::string& parameters);
    void onHello(const std::string& parameters);
    void onHubName(const std::string& parameters);
    void onSupports(const std::string& parameters);
    void onValidateDenide(const std::string& parameters);
    void onUserIp(const std::string& parameters);
    void onGetPass(const std::string& parameters);
    void onMyInfo(const std::string& parameters);
    void onQuit(const std::string& parameters);
    void onUserCommand(const std::string& parameters);
    void onTo(const std::string& parameters);
    void onUserList(const std::string& parameters);
    void onNickList(const std::string& parameters);
    void onOpList(const std::string& parameters);
    void onForceMove(const std::string& parameters);
    void onBadPass(const std::string& parameters);

    void enterUser(const HubUser& record);
};

// ---------------------------------------------------------------------------
// Construction and end

HubClient::HubClient(HubConnectAttempt& ended, const std::string& nick, int64_t share,
    const ClientSoftware& software)
    : HubClient(nick, share, software)
{
    attach(ended.takeLink(), ended.address().host, ended.address().tls);
    for (const std::string& note : ended.notes())
        state_->queue(HubEventKind::Status, "", note);
}

void HubClient::attach(std::unique_ptr<StreamLink> link, const std::string& host, bool tls)
{
    // An NMDC hub greets at once; an ADC hub waits for the client to speak.
    state_->session.expectAnswer(tls ? "The hub did not answer as NMDC; an ADC hub over TLS takes adcs://."
                                     : "The hub did not answer as NMDC; an ADC hub takes adc://.",
        0);
    state_->session.attach(std::move(link), host);
}

HubClient::HubClient(const std::string& nick, int64_t share, const ClientSoftware& software) : state_(new State)
{
    state_->nick = nick;
    state_->hubNick = nick;
    state_->share = share;
    state_->software = software;
    bind(state_->session, state_->users);
}

void HubClient::poll() { state_->poll(); }

HubClient::~HubClient() = default;

void HubClient::setKeepAlive(const HubKeepAlive& settings) { state_->session.setKeepAlive(settings); }

bool HubClient::setEncoding(const std::string& name)
{
    TextEncoding chosen;
    if (!chosen.select(name))
        return false;
    State& s = *state_;
    s.encoding = std::move(chosen);
    // A character the hub cannot carry goes out as '?'; the hub then greets
    // that nick, so it is the one compared and shown.
    s.hubNick = s.encoding.fromUtf8(s.nick);
    s.nick = s.encoding.toUtf8(s.hubNick);
    return true;
}

// ---------------------------------------------------------------------------
// Sending half

void HubClient::sendRaw(const std::string& text) { state_->send(text, text); }

void HubClient::say(const std::string& message)
{
    State& s = *state_;
    sendRaw(formatString("<%s> %s|", s.hubNick.c_str(), escapeText(s.encoding.fromUtf8(message)).c_str()));
}

void HubClient::sendPrivate(const std::string& nick, const std::string& message)
{
    State& s = *state_;
    const char* own = s.hubNick.c_str();
    sendRaw(formatString("$To: %s From: %s $<%s> %s|", s.encoding.fromUtf8(nick).c_str(), own, own,
        escapeText(s.encoding.fromUtf8(message)).c_str()));
}

void HubClient::sendPassword(const std::string& password)
{
    // The trace never holds the password itself.
    state_->send(formatString("$MyPass %s|", state_->encoding.fromUtf8(password).c_str()), "$MyPass ****|");
    // Set even when nothing went out: a later refusal then reads as a wrong password.
    state_->passwordSent = true;
}

std::string HubClient::escapeText(const std::string& text)
{
    std::string out = text;
    replaceAll(out, "&", "&amp;");
    replaceAll(out, "|", "&#124;");
    replaceAll(out, "$", "&#36;");
    return out;
}

std::string HubClient::unescapeText(const std::string& text)
{
    // "&amp;" goes last, so an entity text it produces ("&amp;#36;") stays as it is.
    std::string out = text;
    replaceAll(out, "&#36;", "$");
    replaceAll(out, "&#124;", "|");
    replaceAll(out, "&amp;", "&");
    return out;
}

std::string HubClient::stripLineEndCRs(const std::string& text) { return withoutLineEndCRs(text); }

std::string HubClient::lockToKey(const std::string& lock)
{
    const long n = static_cast<long>(lock.size());
    // A lock shorter than two bytes has no proper key; bytes outside it read
    // as 0, so a hostile lock never makes us read past it.
    auto at = [&](long i) -> unsigned { return i >= 0 && i < n ? static_cast<unsigned char>(lock[i]) : 0u; };
    std::string key;
    key.reserve(lock.size());
    for (long i = 0; i < n; ++i) {
        unsigned value = i == 0 ? (at(0) ^ at(n - 1) ^ at(n - 2) ^ 5u) : (at(i) ^ at(i - 1));
        value = ((value << 4) | (value >> 4)) & 0xFFu;
        if (isKeyByteEscaped(static_cast<unsigned char>(value)))
            key += formatString("/%%DCN%03u%%/", value);
        else
            key += static_cast<char>(value);
    }
    return key;
}

// ---------------------------------------------------------------------------
// Receiving half

void HubClient::handleReceived(const std::string& data)
{
    state_->session.frame(data, [this](const std::string& piece) { state_->handlePiece(piece); });
}

void HubClient::State::handlePiece(const std::string& raw)
{
    // The lock is bytes the key is made of; every other piece is text in the
    // hub's encoding, read as UTF-8 from here on.
    std::string converted;
    const bool isLock = raw.compare(0, 6, "$Lock ") == 0 || raw == "$Lock";
    const std::string& piece = encoding.converts() && !isLock ? (converted = encoding.toUtf8(raw)) : raw;
    // The empty command is a keep-alive (Verlihub sends one every minute).
    if (piece.empty())
        return;
    if (piece[0] == '$' || piece[0] == '<')
        session.answered();
    if (piece[0] == '$')
        handleCommand(piece);
    else if (piece[0] == '<')
        handlePublic(piece);
    else
        queue(HubEventKind::Status, std::string(), piece);
}

void HubClient::State::handleCommand(const std::string& piece)
{
    size_t space = piece.find(' ');
    std::string name = piece.substr(0, space);
    std::string parameters = space == std::string::npos ? std::string() : piece.substr(space + 1);
    struct CommandEntry {
        const char* name;
        void (State::*handler)(const std::string& parameters);
    };
    // Tried in this order; a name must match whole, exactly and case-sensitively.
    static const CommandEntry Commands[] = {
        { "$Lock", &State::onLock },
        { "$Hello", &State::onHello },
        { "$HubName", &State::onHubName },
        { "$Supports", &State::onSupports },
        { "$ValidateDenide", &State::onValidateDenide },
        { "$UserIP", &State::onUserIp },
        { "$GetPass", &State::onGetPass },
        { "$MyINFO", &State::onMyInfo },
        { "$Quit", &State::onQuit },
        { "$UserCommand", &State::onUserCommand },
        { "$To:", &State::onTo },
        { "$UserList", &State::onUserList },
        { "$NickList", &State::onNickList },
        { "$OpList", &State::onOpList },
        { "$ForceMove", &State::onForceMove },
        { "$BadPass", &State::onBadPass },
    };
    for (const CommandEntry& command : Commands) {
        if (name == command.name) {
            (this->*command.handler)(parameters);
            return;
        }
    }
    const std::string shown = stripLineEndCRs(piece);
    queue(HubEventKind::Status, std::string(), "The server sent an unknown command: '" + shown + "'.");
}

// "<nick> message"
void HubClient::State::handlePublic(const std::string& piece)
{
    size_t separator = piece.find("> ");
    if (separator == std::string::npos) {
        queue(HubEventKind::Log, "ERROR", "Invalid public message");
        return;
    }
    queue(HubEventKind::Public, piece.substr(1, separator - 1), unescapeText(piece.substr(separator + 2)));
}

// ---------------------------------------------------------------------------
// Handshake

// "lock Pk=pk": the key is computed from the lock alone.
void HubClient::State::onLock(const std::string& parameters)
{
    queue(HubEventKind::Status, std::string(), "Found a hub.");
    std::string lock = parameters.substr(0, parameters.find(" Pk="));
    std::string key = lockToKey(lock);
    // The same extensions whatever the lock announces; one send for all three.
    std::string answer
        = formatString("$Supports NoGetINFO UserIP2|$Key %s|$ValidateNick %s|", key.c_str(), hubNick.c_str());
    send(answer, answer);
}

void HubClient::State::onHello(const std::string& parameters)
{
    if (parameters != nick) {
        enterUser(HubUser { parameters, std::string(), 0 });
        return;
    }
    // Answered every time it comes, as hubs that repeat it expect.
    const char* sends[] = { "$Version 1,0091|", "$GetNickList|" };
    for (const char* text : sends)
        send(text, text);
    std::string info = formatString("$MyINFO $ALL %s %s$ $10  $$%lld$|", hubNick.c_str(), software.nmdcTag.c_str(),
        static_cast<long long>(share));
    send(info, info);
    session.loggedIn = true;
    queue(HubEventKind::Status, std::string(), "Joined the hub as '" + nick + "'.");
}

void HubClient::State::onValidateDenide(const std::string&)
{
    // The hub closes the link itself; we do not.
    queue(HubEventKind::Status, std::string(), passwordSent ? "Invalid password!" : "This nick is already in use!");
    if (passwordSent)
        session.passwordRefused = true;
}

// PtokaX's refusal of a password; noted, so that nobody retries it on their own.
void HubClient::State::onBadPass(const std::string&)
{
    queue(HubEventKind::Status, std::string(), "Invalid password!");
    session.passwordRefused = true;
}

void HubClient::State::onGetPass(const std::string&) { queue(HubEventKind::PasswordRequest); }

// Hubs send it when full, on a kick, for a taken nick or to move users to
// another hub. The session ends here even though some hubs leave the socket
// open after it (Verlihub, for a user pushed out by his own reconnect); going
// to the new address is the user's choice.
void HubClient::State::onForceMove(const std::string& parameters)
{
    std::string address = stripLineEndCRs(unescapeText(parameters));
    queue(HubEventKind::Status, std::string(), "The hub redirects you to " + address + ".");
    session.redirected = true;
    session.link().close();
}

// ---------------------------------------------------------------------------
// Informational commands

void HubClient::State::onHubName(const std::string& parameters)
{
    // Hubs that end their lines with CR LF end the name with CR too.
    queue(HubEventKind::Status, std::string(), "Now talking on '" + stripLineEndCRs(parameters) + "'.");
}

void HubClient::State::onSupports(const std::string& parameters)
{
    queue(HubEventKind::Log, std::string(), "The server supports extensions: " + parameters);
}

void HubClient::State::onUserIp(const std::string& parameters)
{
    queue(HubEventKind::Log, std::string(), "The server detected our IP as " + parameters + ".");
}

void HubClient::State::onUserCommand(const std::string& parameters)
{
    // "avaliable" is the system's own spelling.
    queue(HubEventKind::Log, std::string(), "A usercommand is avaliable: '" + parameters + "'.");
}

void HubClient::State::onUserList(const std::string&) { queue(HubEventKind::Log, std::string(), "Got a user list."); }

void HubClient::State::onOpList(const std::string&)
{
    // The operators are not kept.
    queue(HubEventKind::Log, std::string(), "Got an operator list.");
}

// "recipient From: sender $<sender> message": only the sender and the text
// after the fourth space are read.
void HubClient::State::onTo(const std::string& parameters)
{
    // Finding the first four spaces is splitting into words without building
    // them: the message starts after the fourth space, or is empty.
    size_t space = std::string::npos;
    size_t spaces[4];
    size_t found = 0;
    for (size_t from = 0; found < 4; ++found, from = space + 1) {
        space = parameters.find(' ', from);
        if (space == std::string::npos)
            break;
        spaces[found] = space;
    }
    if (found < 3) {
        queue(HubEventKind::Log, "ERROR", "Invalid private message");
        return;
    }
    std::string sender = parameters.substr(spaces[1] + 1, spaces[2] - spaces[1] - 1);
    std::string message = found == 4 ? parameters.substr(spaces[3] + 1) : std::string();
    queue(HubEventKind::Private, std::move(sender), unescapeText(message));
}

// ---------------------------------------------------------------------------
// User list

void HubClient::State::enterUser(const HubUser& record)
{
    bool isNew = users.enter(record);
    queue(isNew ? HubEventKind::Join : HubEventKind::UserInfo, record.nick);
}

void HubClient::State::onMyInfo(const std::string& parameters)
{
    HubUser record;
    // A record that fails the parse is not entered: no user with an empty nick.
    if (!parseMyInfo(parameters, record)) {
        queue(HubEventKind::Log, "ERROR", "Invalid MyInfo");
        return;
    }
    enterUser(record);
}

// "nick$$nick$$...$$": the piece after the last "$$" is not a nick.
void HubClient::State::onNickList(const std::string& parameters)
{
    queue(HubEventKind::Log, std::string(), "Got a nicklist.");
    std::vector<std::string> nicks = splitString(parameters, "$$");
    for (size_t i = 0; i + 1 < nicks.size(); ++i)
        enterUser(HubUser { nicks[i], std::string(), 0 });
}

void HubClient::State::onQuit(const std::string& parameters)
{
    // Reported whether or not the nick was listed.
    users.remove(parameters);
    queue(HubEventKind::Quit, parameters);
}
