/*
 * Runs parseHubAddress() over two tables, one of texts it must accept and one of texts it must
 * refuse. An accepted text has to fill in each field of the address and clear the error, while a
 * refused one has to give an exact one-line message and leave the host empty. Bare addresses are
 * read loosely and never judged by their port, whereas anything with "://" is checked strictly.
 * Each case starts with a new address, and the error or host is filled beforehand to show that old
 * values are cleared.
 */
#include "hub/HubAddress.h"

#include <gtest/gtest.h>

namespace {

// The normal form, in upper case, that a keyprint is stored in. The 52 base32 digits hold the 256
// bits of a SHA-256 digest.
const char Keyprint[] = "SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ";

struct AddressCase {
    const char* text;
    HubProtocol protocol;
    bool tls;
    const char* host;
    int port;
    bool portGiven;
    const char* keyprint;
    const char* logName;
};

TEST(HubAddress, ReadsEveryForm)
{
    const HubProtocol N = HubProtocol::Nmdc, A = HubProtocol::Adc;
    // Without a port, NMDC addresses get 411 and ADC ones 1511. A bare port is read as far as its
    // digits go: " 12z" gives 12, "x" gives 0, and 70000 is kept although it is out of range. In
    // "a:1:2" the host ends at the first colon and the port at the second. A bare address is
    // logged as typed, a URL as host and port, with the brackets put back around IPv6. Query
    // fields other than kp are skipped, and a keyprint in lower case is turned into upper case.
    const AddressCase cases[] = {
        // Bare addresses, exactly as they were always read.
        { "hub.example.org", N, false, "hub.example.org", 411, false, "", "hub.example.org" },
        { "myhub:4111", N, false, "myhub", 4111, true, "", "myhub:4111" },
        { "myhub:x", N, false, "myhub", 0, true, "", "myhub:x" },
        { "myhub:", N, false, "myhub", 0, true, "", "myhub:" },
        { "myhub: 12z", N, false, "myhub", 12, true, "", "myhub: 12z" },
        { "myhub:-1", N, false, "myhub", -1, true, "", "myhub:-1" },
        { "myhub:70000", N, false, "myhub", 70000, true, "", "myhub:70000" },
        { "a:1:2", N, false, "a", 1, true, "", "a:1:2" },
        { "", N, false, "", 411, false, "", "" },
        // URLs.
        { "dchub://hub.example.org", N, false, "hub.example.org", 411, false, "", "hub.example.org:411" },
        { "dchub://hub.example.org:4111/", N, false, "hub.example.org", 4111, true, "", "hub.example.org:4111" },
        { "DCHUB://Hub:411", N, false, "Hub", 411, true, "", "Hub:411" },
        { "nmdcs://hub", N, true, "hub", 411, false, "", "hub:411" },
        { "adc://hub", A, false, "hub", 1511, false, "", "hub:1511" },
        { "adc://hub:2780/", A, false, "hub", 2780, true, "", "hub:2780" },
        { "adcs://hub:1511", A, true, "hub", 1511, true, "", "hub:1511" },
        { "adcs://[::1]:1511", A, true, "::1", 1511, true, "", "[::1]:1511" },
        { "adcs://[::1]", A, true, "::1", 1511, false, "", "[::1]:1511" },
        { "adcs://hub/?kp=SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ", A, true, "hub", 1511, false,
          Keyprint, "hub:1511" },
        { "nmdcs://hub:5000?kp=SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ", N, true, "hub", 5000,
          true, Keyprint, "hub:5000" },
        { "adcs://hub/?x=1&kp=sha256/aaaqeayeaudaocajbifqydiob4ibceqtcqkrmfyydenbwha5dypq&y", A, true, "hub", 1511,
          false, Keyprint, "hub:1511" },
        { "adc://hub/?other=1", A, false, "hub", 1511, false, "", "hub:1511" },
    };
    for (const AddressCase& c : cases) {
        HubAddress address;
        // A leftover message must not outlive a success, so the error starts out filled.
        std::string error = "old";
        // The fields mean nothing after a failed parse, so the test stops here and shows the
        // reason.
        ASSERT_TRUE(parseHubAddress(c.text, address, error)) << c.text << ": " << error;
        EXPECT_EQ(error, "") << c.text;
        EXPECT_EQ(address.protocol, c.protocol) << c.text;
        EXPECT_EQ(address.tls, c.tls) << c.text;
        EXPECT_EQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
        EXPECT_EQ(address.portGiven, c.portGiven) << c.text;
        EXPECT_EQ(address.keyprint, c.keyprint) << c.text;
        EXPECT_EQ(address.logName, c.logName) << c.text;
    }
}

TEST(HubAddress, RefusesWhatNamesNoHubInOneLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        { "http://hub", "Unknown hub address scheme \"http://\": use dchub://, nmdcs://, adc:// or adcs://." },
        { "://hub", "Unknown hub address scheme \"://\": use dchub://, nmdcs://, adc:// or adcs://." },
        { "adc://", "No host in the hub address." },
        { "adc://:1511", "No host in the hub address." },
        { "adc://[::1", "No closing ']' after the IPv6 address in the hub address." },
        { "adc://[::1]x", "Unexpected text after ']' in the hub address." },
        { "adc://hub:", "Bad port \"\" in the hub address (1 to 65535)." },
        { "adc://hub:0", "Bad port \"0\" in the hub address (1 to 65535)." },
        { "adc://hub:65536", "Bad port \"65536\" in the hub address (1 to 65535)." },
        { "adc://hub:12a", "Bad port \"12a\" in the hub address (1 to 65535)." },
        { "adc://hub:+12", "Bad port \"+12\" in the hub address (1 to 65535)." },
        { "adc://hub/lobby", "Unexpected path \"/lobby\" in the hub address." },
        { "adc://hub/?kp=SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ",
          "A keyprint needs a TLS hub address (nmdcs:// or adcs://)." },
        { "adcs://hub/?kp=SHA1/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ",
          "Bad keyprint \"SHA1/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ\" in the hub address: "
          "expected SHA256/ and 52 base32 digits." },
        { "adcs://hub/?kp=SHA256/AAAQ", "Bad keyprint \"SHA256/AAAQ\" in the hub address: "
                                         "expected SHA256/ and 52 base32 digits." },
        { "adcs://hub/?kp=", "Bad keyprint \"\" in the hub address: expected SHA256/ and 52 base32 digits." },
        // Whatever the text holds, the line stays one line of plain text.
        { "a:\ns://hub", "Unknown hub address scheme \"a:\\x0As://\": use dchub://, nmdcs://, adc:// or adcs://." },
        { "\x1b[2J://hub", "Unknown hub address scheme \"\\x1B[2J://\": use dchub://, nmdcs://, adc:// or adcs://." },
        { "adc://hub:1\r", "Bad character \"\\x0D\" in the hub address." },
        { "adc://h\xc3\xa4" "b", "Bad character \"\\xC3\" in the hub address." },
        { "adc://hub/?x=\x1b[2J", "Bad character \"\\x1B\" in the hub address." },
        { "adc://h%C3%A4b", "Bad host \"h%C3%A4b\" in the hub address." },
        { "adc://hub name", "Bad host \"hub name\" in the hub address." },
        { "adc://[::1/]", "No closing ']' after the IPv6 address in the hub address." },
        { "adc://[hub.example.org]", "Bad host \"hub.example.org\" in the hub address." },
        { "adc://hub/0123456789012345678901234567890123456789012345678901234567890123456789",
          "Unexpected path \"/01234567890123456789012345678901234567890123456789012345678...\" in the hub address." },
    };
    for (const auto& c : cases) {
        HubAddress address;
        // A caller that overlooks the false result must not connect to an earlier host, so a
        // failed parse has to reset the address.
        address.host = "stale";
        std::string error;
        EXPECT_FALSE(parseHubAddress(c.text, address, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // The text of the address is quoted in some messages, and a raw newline in it could pass
        // for a second line of output. It is written as \x0A instead.
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(address.host, "") << c.text;
    }
}

} // namespace
