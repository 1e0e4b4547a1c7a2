#include "hub/AdcClient.h"

#include "common/Base32.h"
#include "common/StringUtil.h"
#include "common/TextEncoding.h"
#include "common/Tiger.h"
#include "hub/AdcCommand.h"
#include "hub/HubConnectAttempt.h"
#include "hub/HubSession.h"

#include <cstdlib>
#include <map>

namespace {

// No ADC line comes near this (a user's INF is a few hundred bytes); a hub
// that never ends its line would otherwise grow it until memory runs out.
constexpr size_t MaxLineBytes = 1024 * 1024;

// The error half of a status code: "x22" and "x23", whatever the severity.
const char* const NickTakenError = "22";
const char* const BadPasswordError = "23";

const char* const NotAdcPlain = "The hub did not answer as ADC; an NMDC hub takes dchub:// or a bare address.";
const char* const NotAdcOverTls = "The hub did not answer as ADC; an NMDC hub over TLS takes nmdcs://.";

// Text without digits reads as 0 and a negative share is raised to 0; strtoll itself holds an
// overlong number at its limits.
int64_t readShare(const std::string& text)
{
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value < 0 ? 0 : static_cast<int64_t>(value);
}

} // namespace

struct AdcClient::State {
    std::string nick;
    std::string version;  // the client's own, as its "BINF" gives it
    int64_t share = 0;
    AdcIdentity identity;
    HubSession session { "\n", MaxLineBytes };
    std::string ownSid;
    std::string salt; // from the hub's password request, raw bytes
    bool passwordSent = false;
    // Set by a fatal status, so that the reason in a quit that follows is not shown a second time.
    bool fatalShown = false;
    // The hub counts HN/HR/HO we last gave: as a guest until the hub says.
    std::string hubCounts = "HN1 HR0 HO0";
    // Keyed by SID because commands name their sender that way. users holds the same people by
    // nick, so a join, rename or quit has to change both.
    std::map<std::string, HubUser> bySid;
    UserList users;

    void queue(HubEventKind kind, std::string source = std::string(), std::string text = std::string())
    {
        session.queue(kind, std::move(source), std::move(text));
    }
    void status(const std::string& text) { queue(HubEventKind::Status, std::string(), text); }
    void error(const std::string& text) { queue(HubEventKind::Log, "ERROR", text); }

    // logText is what the trace gets in place of text; the two differ where a line carries a
    // secret.
    void send(const std::string& text, const std::string& logText) { session.send(text, logText); }
    void sendInfo();
    std::string nickOf(const std::string& sid) const;

    void poll()
    {
        session.poll([this](const std::string& line) { handleLine(line); });
    }
    void handleLine(const std::string& line);

    void onSup(const AdcCommand& command);
    void onSid(const AdcCommand& command);
    void onInf(const AdcCommand& command);
    void onGpa(const AdcCommand& command);
    void onMsg(const AdcCommand& command);
    void onQui(const AdcCommand& command);
    void onSta(const AdcCommand& command);

    void onUserInfo(const AdcCommand& command);
    void updateHubCounts(const std::string& clientType);
    void onOwnQuit(const AdcCommand& command);
};

// ---------------------------------------------------------------------------
// Construction and end

AdcClient::AdcClient(std::unique_ptr<StreamLink> link, const std::string& host, const std::string& nick,
    int64_t share, const AdcIdentity& identity, const ClientSoftware& software)
    : AdcClient(nick, share, identity, software)
{
    // An NMDC hub greets with "$Lock" before it has heard a word from us.
    state_->session.expectAnswer(NotAdcPlain, '$');
    state_->session.attach(std::move(link), host);
    state_->send("HSUP ADBASE ADTIGR\n", "HSUP ADBASE ADTIGR\n");
}

AdcClient::AdcClient(HubConnectAttempt& ended, const std::string& nick, int64_t share, const AdcIdentity& identity,
    const ClientSoftware& software)
    : AdcClient(ended.takeLink(), ended.address().host, nick, share, identity, software)
{
    if (ended.address().tls)
        state_->session.expectAnswer(NotAdcOverTls, '$');
    for (const std::string& note : ended.notes())
        state_->status(note);
}

AdcClient::AdcClient(const std::string& nick, int64_t share, const AdcIdentity& identity,
    const ClientSoftware& software)
    : state_(new State)
{
    state_->version = software.adcVersion;
    bind(state_->session, state_->users);
    state_->nick = nick;
    state_->share = share;
    state_->identity = identity;
    if (!identity.problem.empty())
        state_->status(identity.problem);
}

AdcClient::~AdcClient() = default;

void AdcClient::poll() { state_->poll(); }

bool AdcClient::setEncoding(const std::string& name)
{
    // An unknown name is refused without a status line; a true result says only that the name is
    // known, not that anything changed.
    if (!TextEncoding::isKnown(name))
        return false;
    state_->status("ADC hubs speak UTF-8: the encoding " + name + " does not apply.");
    return true;
}

// ---------------------------------------------------------------------------
// Sending half

// What a passive client that shares nothing for download sends: no
// connection features, so nobody tries to connect to us.
void AdcClient::State::sendInfo()
{
    const std::string before = "BINF " + ownSid + " ID" + base32Encode(identity.cid);
    const std::string after = formatString(" NI%s DE SL5 SS%lld SF0 %s VE%s SU\n", adcEscape(nick).c_str(),
        static_cast<long long>(share), hubCounts.c_str(), adcEscape(version).c_str());
    // The trace never holds the private id.
    send(before + " PD" + base32Encode(identity.pid) + after, before + " PD****" + after);
}

void AdcClient::sendRaw(const std::string& text) { state_->send(text, text); }

void AdcClient::say(const std::string& message)
{
    State& s = *state_;
    if (s.ownSid.empty())
        return;
    // NMDC hubs and clients read "/me" in the text; on ADC the action is a
    // flag, and other clients would show the words "/me" as they stand.
    static const std::string Action = "/me ";
    if (message.compare(0, Action.size(), Action) == 0 && message.size() > Action.size()) {
        sendRaw("BMSG " + s.ownSid + " " + adcEscape(message.substr(Action.size())) + " ME1\n");
        return;
    }
    sendRaw("BMSG " + s.ownSid + " " + adcEscape(message) + "\n");
}

void AdcClient::sendPrivate(const std::string& nick, const std::string& message)
{
    State& s = *state_;
    if (s.ownSid.empty() || !s.session.link().isConnected())
        return;
    // A walk over all users, since the command needs the recipient's SID and the map is not keyed
    // by nick. With own SID AAAA and recipient BBBB, "hi" goes out as "EMSG AAAA BBBB hi PMAAAA".
    for (const auto& entry : s.bySid) {
        if (entry.second.nick == nick) {
            sendRaw("EMSG " + s.ownSid + " " + entry.first + " " + adcEscape(message) + " PM" + s.ownSid + "\n");
            return;
        }
    }
    s.status("There is no user '" + nick + "' on the hub.");
}

void AdcClient::sendPassword(const std::string& password)
{
    State& s = *state_;
    // Set even when nothing went out: a later refusal then reads as a wrong password.
    s.passwordSent = true;
    // onGpa never stores an empty salt, so empty means the hub has not asked for a password yet.
    if (s.salt.empty())
        return;
    // The hub computes the same hash, so the order matters: the password first, then the salt as
    // decoded bytes, not as its base32 text.
    const std::string answer = base32Encode(tigerHash(password + s.salt));
    s.send("HPAS " + answer + "\n", "HPAS ****\n");
}

// ---------------------------------------------------------------------------
// Receiving half

void AdcClient::handleReceived(const std::string& data)
{
    state_->session.frame(data, [this](const std::string& line) { state_->handleLine(line); });
}

void AdcClient::State::handleLine(const std::string& line)
{
    // An empty line is the hub's keep-alive.
    if (line.empty())
        return;
    AdcCommand command;
    std::string problem;
    if (!parseAdcCommand(line, command, problem)) {
        error(problem);
        return;
    }
    session.answered();
    struct CommandEntry {
        const char* name;
        void (State::*handler)(const AdcCommand& command);
    };
    static const CommandEntry Commands[] = {
        { "SUP", &State::onSup },
        { "SID", &State::onSid },
        { "INF", &State::onInf },
        { "GPA", &State::onGpa },
        { "MSG", &State::onMsg },
        { "QUI", &State::onQui },
        { "STA", &State::onSta },
    };
    for (const CommandEntry& entry : Commands) {
        if (command.name == entry.name) {
            (this->*entry.handler)(command);
            return;
        }
    }
    // Searches, connection requests and the rest of what other clients
    // broadcast are for sharing clients: noted, never shown.
    queue(HubEventKind::Log, std::string(), "Unhandled command: " + line);
}

// A sender who is not in the list is shown by SID, so the message is still seen.
std::string AdcClient::State::nickOf(const std::string& sid) const
{
    auto found = bySid.find(sid);
    return found == bySid.end() ? sid : found->second.nick;
}

// ---------------------------------------------------------------------------
// Log-in

void AdcClient::State::onSup(const AdcCommand& command)
{
    if (command.type != 'I')
        return;
    status("Found a hub.");
    std::string features;
    // The words are joined as received, prefix included: "ADBASE" and "ADTIGR" give "ADBASE
    // ADTIGR".
    for (const std::string& word : command.parameters)
        features += (features.empty() ? "" : " ") + word;
    queue(HubEventKind::Log, std::string(), "The server supports extensions: " + features);
}

void AdcClient::State::onSid(const AdcCommand& command)
{
    const std::string sid = command.positional(0);
    if (command.type != 'I' || !isAdcSid(sid)) {
        error("Invalid SID");
        return;
    }
    // Has to be stored before sendInfo, which writes it into the BINF line.
    ownSid = sid;
    sendInfo();
}

void AdcClient::State::onGpa(const AdcCommand& command)
{
    std::string bytes;
    // An empty result is refused too, because sendPassword takes an empty salt to mean that
    // nothing was asked.
    if (!base32Decode(command.positional(0), bytes) || bytes.empty()) {
        error("Invalid password request");
        return;
    }
    salt = bytes;
    queue(HubEventKind::PasswordRequest);
}

void AdcClient::State::onSta(const AdcCommand& command)
{
    const std::string code = command.positional(0);
    // The first digit is the severity, the other two the error. "223" is therefore fatal and a
    // wrong password: passwordRefused is set and the link is closed.
    if (code.size() != 3 || code.find_first_not_of("0123456789") != std::string::npos) {
        error("Invalid status");
        return;
    }
    const std::string errorCode = code.substr(1);
    const bool fatal = code[0] == '2';
    std::string text = command.positional(1);
    // For these two errors a fixed text replaces whatever the hub wrote; other codes show the
    // hub's own words, or nothing if it sent none.
    if (errorCode == NickTakenError) {
        text = "This nick is already in use!";
    } else if (errorCode == BadPasswordError) {
        text = "Invalid password!";
        session.passwordRefused = true;
    }
    if (!text.empty())
        status(text);
    // A fatal status is the hub's last word; the hub closes too.
    if (fatal) {
        fatalShown = true;
        session.link().close();
    }
}

// ---------------------------------------------------------------------------
// Users

void AdcClient::State::onInf(const AdcCommand& command)
{
    if (command.type == 'I') {
        std::string name;
        if (command.named("NI", name))
            status("Now talking on '" + name + "'.");
        return;
    }
    if (command.type != 'B') {
        error("Invalid INF");
        return;
    }
    // The hub lists its users only once it has let us in.
    if (!session.loggedIn) {
        session.loggedIn = true;
        status("Joined the hub as '" + nick + "'.");
    }
    onUserInfo(command);
}

// A user's first INF has every field; later ones only what changed.
void AdcClient::State::onUserInfo(const AdcCommand& command)
{
    // Works on a copy, so that an INF which leaves the user without a nick is refused before bySid
    // or users has changed.
    auto known = bySid.find(command.from);
    HubUser record = known == bySid.end() ? HubUser() : known->second;
    const std::string oldNick = record.nick;
    std::string value;
    if (command.named("NI", value))
        record.nick = value;
    if (command.named("DE", value))
        record.description = value;
    if (command.named("SS", value))
        record.share = readShare(value);
    if (record.nick.empty()) {
        error("Invalid INF");
        return;
    }
    // Checked only for our own SID: another user's rank must not alter the counts we announce.
    if (command.from == ownSid && command.named("CT", value))
        updateHubCounts(value);
    bySid[command.from] = record;
    // A rename is reported as one user leaving and another arriving, and the old nick has to be
    // removed or it would stay listed. Going from "b" to "c" queues Quit for b, then Join for c if
    // c was not listed.
    if (!oldNick.empty() && oldNick != record.nick) {
        users.remove(oldNick);
        queue(HubEventKind::Quit, oldNick);
    }
    const bool isNew = users.enter(record);
    queue(isNew ? HubEventKind::Join : HubEventKind::UserInfo, record.nick);
}

// The hub tells our rank in our own INF; clients count this hub among
// those where they are registered or an operator from then on.
void AdcClient::State::updateHubCounts(const std::string& clientType)
{
    const long type = std::strtol(clientType.c_str(), nullptr, 10);
    // One of these three bits is enough, and they win over bit 2: type 6 gives HO1, type 2 gives
    // HR1 and type 1 gives HN1.
    const bool operatorRank = (type & (4 | 8 | 16)) != 0;
    const std::string counts = operatorRank ? "HN0 HR0 HO1" : (type & 2) != 0 ? "HN0 HR1 HO0" : "HN1 HR0 HO0";
    // Without this test, each INF of ours that carries a CT would make us send another BINF.
    if (counts == hubCounts)
        return;
    hubCounts = counts;
    send("BINF " + ownSid + " " + counts + "\n", "BINF " + ownSid + " " + counts + "\n");
}

void AdcClient::State::onQui(const AdcCommand& command)
{
    const std::string sid = command.positional(0);
    // The second test matters before log-in: a QUI without parameters yields an empty sid, which
    // would equal the still empty ownSid.
    if (sid == ownSid && !ownSid.empty()) {
        onOwnQuit(command);
        return;
    }
    auto known = bySid.find(sid);
    if (known == bySid.end()) {
        error("Quit of an unknown SID");
        return;
    }
    // Copied before the erase, which destroys the record that holds it.
    const std::string nick = known->second.nick;
    bySid.erase(known);
    users.remove(nick);
    queue(HubEventKind::Quit, nick);
}

// The hub ends our session: a kick, a ban, or a move to another hub.
void AdcClient::State::onOwnQuit(const AdcCommand& command)
{
    // Both searches below start at parameter 1, because parameter 0 is the SID and one like "MSAA"
    // would otherwise be read as an MS field.
    std::string value;
    // uhub repeats the reason of a fatal status it has just sent.
    if (command.named("MS", value, 1) && !value.empty() && !fatalShown)
        status(value);
    if (command.named("RD", value, 1) && !value.empty()) {
        status("The hub redirects you to " + value + ".");
        // The new address is only shown; the owner learns of the move through wasRedirected and
        // this link is closed.
        session.redirected = true;
        session.link().close();
    }
}

// ---------------------------------------------------------------------------
// Chat

void AdcClient::State::onMsg(const AdcCommand& command)
{
    // The text is read from parameters[0] below, which needs at least one parameter.
    if (command.parameters.empty()) {
        error("Invalid message");
        return;
    }
    const std::string& text = command.parameters[0];
    std::string flag;
    // The search skips parameter 0, the message itself, so that a text beginning with "ME" is not
    // taken for the flag.
    const bool action = command.named("ME", flag, 1) && flag == "1";
    if (command.type == 'I') {
        status(text);
    } else if (command.type == 'B') {
        if (action)
            status(nickOf(command.from) + " " + text);
        else
            queue(HubEventKind::Public, nickOf(command.from), text);
    } else if (command.type == 'E' || command.type == 'D') {
        // The hub echoes our own private messages back to us.
        if (command.from == ownSid)
            return;
        // Private messages keep their event kind even for an action, which is marked in the text
        // instead: "waves" becomes "* waves".
        queue(HubEventKind::Private, nickOf(command.from), action ? "* " + text : text);
    } else {
        error("Invalid message");
    }
}

// ---------------------------------------------------------------------------
// User list

