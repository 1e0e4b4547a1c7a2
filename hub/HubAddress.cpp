/*
 * Turns a typed hub address into host, port, protocol, TLS flag and keyprint. Text without "://"
 * is read leniently and accepted whatever it holds, while a URL is checked step by step: scheme,
 * characters, authority, path, query. The order matters, since the scheme sets the default port
 * that the authority may replace and the TLS flag that a keyprint needs. A URL that fails leaves a
 * default address and a one-line reason.
 */
#include "hub/HubAddress.h"

#include "common/Base32.h"
#include "common/StringUtil.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// 32 bytes are 256 bits; at 5 bits a digit that takes 52 base32 digits (256 / 5 = 51.2).
constexpr size_t KeyprintDigestBytes = 32;
const char KeyprintPrefix[] = "SHA256/";

struct Scheme {
    const char* name;
    HubProtocol protocol;
    bool tls;
    int defaultPort;
};

// Names must be lower case here, because findScheme lowers only the text it looks up.
const Scheme Schemes[] = {
    { "dchub", HubProtocol::Nmdc, false, DefaultNmdcPort },
    { "nmdcs", HubProtocol::Nmdc, true, DefaultNmdcPort },
    { "adc", HubProtocol::Adc, false, DefaultAdcPort },
    { "adcs", HubProtocol::Adc, true, DefaultAdcPort },
};

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const Scheme* findScheme(const std::string& name)
{
    const std::string lower = lowerCase(name);
    for (const Scheme& scheme : Schemes) {
        if (lower == scheme.name)
            return &scheme;
    }
    return nullptr;
}

// Text of the address in an error line: bytes that are not printable ASCII
// as \xNN, and no more than a screenful, so that an address handed over by
// a script cannot break the line or drive the terminal.
std::string quoted(const std::string& text)
{
    // Counts bytes of the input; an escaped byte takes four characters, so up to 240 can appear
    // between the quotes.
    constexpr size_t Shown = 60;
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < Shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            static const char Hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out + (text.size() > Shown ? "...\"" : "\"");
}

// Names of letters, digits, '-', '.' and '_'; addresses in brackets of hex
// digits, ':' and '.'. Nothing else names a host that can be looked up.
bool isHostName(const std::string& host, bool bracketed)
{
    // An empty host would pass this loop; parseAuthority refuses it beforehand.
    for (char c : host) {
        const bool allowed = bracketed ? (std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')
                                       : (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_');
        if (!allowed)
            return false;
    }
    return true;
}

// Leading blanks, an optional sign, digits up to the first other byte; no
// digits give 0. The way bare addresses have always been read.
int readLoosePort(const std::string& text)
{
    // Values outside int are clamped, not refused: "99999999999" gives INT_MAX.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// "host" or "host:port"; what follows a second ':' is not read.
void parseBare(const std::string& text, HubAddress& address)
{
    // "hub:411:x" gives host "hub" and port 411, while logName keeps the whole text. Protocol and
    // TLS flag stay at the defaults that parseHubAddress has just set.
    std::vector<std::string> pieces = splitString(text, ":");
    address.host = pieces.size() < 2 ? text : pieces[0];
    address.port = pieces.size() < 2 ? DefaultNmdcPort : readLoosePort(pieces[1]);
    address.portGiven = pieces.size() >= 2;
    address.logName = text;
}

bool readStrictPort(const std::string& text, int& port)
{
    // At most five digits keeps atoi from overflowing, and the digit test rules out the blanks and
    // signs it would accept. "00411" reads as 411; "0" and "65536" fail the range test.
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

// HOST, HOST:PORT, [V6], [V6]:PORT.
bool parseAuthority(const std::string& authority, HubAddress& address, std::string& error)
{
    std::string portText;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[') {
        // The brackets keep the address's own colons apart from the port's: "[::1]:412" gives host
        // "::1", rest ":412" and port text "412".
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "No closing ']' after the IPv6 address in the hub address.";
            return false;
        }
        address.host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') {
            error = "Unexpected text after ']' in the hub address.";
            return false;
        }
        hasPort = !rest.empty();
        portText = hasPort ? rest.substr(1) : "";
    } else {
        // The first colon ends the host, so an IPv6 address without brackets is refused: "fe80::1"
        // gives host "fe80" and port text ":1", which is not a number.
        const size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        hasPort = colon != std::string::npos;
        portText = hasPort ? authority.substr(colon + 1) : "";
    }
    if (address.host.empty()) {
        error = "No host in the hub address.";
        return false;
    }
    // Reading authority[0] is valid here, since a host that is not empty came out of it.
    if (!isHostName(address.host, authority[0] == '[')) {
        error = "Bad host " + quoted(address.host) + " in the hub address.";
        return false;
    }
    // Without a port, address.port keeps the scheme's default set by parseUrl. A colon with
    // nothing after it counts as a bad port, not as the default.
    if (hasPort && !readStrictPort(portText, address.port)) {
        error = "Bad port " + quoted(portText) + " in the hub address (1 to 65535).";
        return false;
    }
    address.portGiven = hasPort;
    return true;
}

bool parseKeyprint(const std::string& value, std::string& keyprint, std::string& error)
{
    const size_t prefixLength = sizeof KeyprintPrefix - 1;
    std::string digest;
    // The prefix test has to come first: it fails for a value shorter than the prefix, on which
    // the second substr would throw.
    if (lowerCase(value.substr(0, prefixLength)) != lowerCase(KeyprintPrefix)
        || !base32Decode(value.substr(prefixLength), digest) || digest.size() != KeyprintDigestBytes) {
        error = "Bad keyprint " + quoted(value) + " in the hub address: expected SHA256/ and 52 base32 digits.";
        return false;
    }
    // Rebuilt from the digest and the constant prefix, so "sha256/" and "SHA256/" end up as the
    // same text.
    keyprint = KeyprintPrefix + base32Encode(digest);
    return true;
}

bool parseQuery(const std::string& query, HubAddress& address, std::string& error)
{
    // Parameters other than kp are passed over. If kp is repeated, each one must be valid and the
    // last is kept.
    for (const std::string& parameter : splitString(query, "&")) {
        if (lowerCase(parameter.substr(0, 3)) != "kp=")
            continue;
        if (!address.tls) {
            error = "A keyprint needs a TLS hub address (nmdcs:// or adcs://).";
            return false;
        }
        if (!parseKeyprint(parameter.substr(3), address.keyprint, error))
            return false;
    }
    return true;
}

bool parseUrl(const std::string& text, HubAddress& address, std::string& error)
{
    const size_t schemeEnd = text.find("://");
    const Scheme* scheme = findScheme(text.substr(0, schemeEnd));
    if (!scheme) {
        error = "Unknown hub address scheme " + quoted(text.substr(0, schemeEnd) + "://")
            + ": use dchub://, nmdcs://, adc:// or adcs://.";
        return false;
    }
    // URLs are printable ASCII (other bytes come %-escaped); refusing the
    // rest keeps every line that shows the address one line of plain text.
    for (char c : text) {
        if (c < 0x20 || c >= 0x7f) {
            error = "Bad character " + quoted(std::string(1, c)) + " in the hub address.";
            return false;
        }
    }
    address.protocol = scheme->protocol;
    address.tls = scheme->tls;
    address.port = scheme->defaultPort;

    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = text.find_first_of("/?", authorityStart);
    // When no '/' or '?' follows, authorityEnd is npos; the length is then larger than what
    // remains and substr takes the rest of the text.
    if (!parseAuthority(text.substr(authorityStart, authorityEnd - authorityStart), address, error))
        return false;
    // npos is not below text.size(), so an address that ends with its authority skips both the
    // path and the query test. One '/' is stepped over; more text before a '?' is an error.
    size_t rest = authorityEnd;
    if (rest != std::string::npos && text[rest] == '/')
        ++rest;
    if (rest < text.size() && text[rest] != '?') {
        error = "Unexpected path " + quoted(text.substr(authorityEnd)) + " in the hub address.";
        return false;
    }
    if (rest < text.size() && !parseQuery(text.substr(rest + 1), address, error))
        return false;
    // The host is stored without its brackets. isHostName allows a colon only in a bracketed one,
    // so a colon tells that they have to be put back, or the port could not be told apart.
    const bool bracketed = address.host.find(':') != std::string::npos;
    address.logName = (bracketed ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
    return true;
}

} // namespace

bool isHubUrl(const std::string& text) { return text.find("://") != std::string::npos; }

bool parseHubAddress(const std::string& text, HubAddress& address, std::string& error)
{
    address = HubAddress();
    error.clear();
    if (!isHubUrl(text)) {
        parseBare(text, address);
        return true;
    }
    if (parseUrl(text, address, error))
        return true;
    // parseUrl fills the address as it goes, so a late failure would otherwise leave a host or
    // port behind.
    address = HubAddress();
    return false;
}
