#pragma once
// Hub addresses as users type them and hub lists print them:
//   HOST[:PORT]                  NMDC, read exactly as it always was
//   dchub://HOST[:PORT]          NMDC, port 411 by default
//   nmdcs://HOST[:PORT]          NMDC over TLS, port 411 by default
//   adc://HOST[:PORT]            ADC, port 1511 by default
//   adcs://HOST[:PORT]           ADC over TLS, port 1511 by default
// A URL may end in '/' and carry "?kp=SHA256/KEYPRINT" (TLS only), the
// base32 SHA-256 of the certificate the hub must present; other query
// parameters are ignored. An IPv6 host is written in brackets: adc://[::1].

#include <string>

enum class HubProtocol { Nmdc, Adc };

struct HubAddress {
    HubProtocol protocol = HubProtocol::Nmdc;
    bool tls = false;
    std::string host;
    int port = 0;
    // False when the port is the scheme's default, for owners that bring
    // their own.
    bool portGiven = false;
    // "SHA256/" and 52 upper-case base32 digits, or empty: no pin.
    std::string keyprint;
    // What the chat log's file is named after: a bare address as typed, a
    // URL as "HOST:PORT", so that one hub typed either way is one log.
    std::string logName;
};

constexpr int DefaultNmdcPort = 411;
// uhub's default, where plain and TLS clients share one port.
constexpr int DefaultAdcPort = 1511;

// Fills `address`, or gives false and one line saying what is wrong.
bool parseHubAddress(const std::string& text, HubAddress& address, std::string& error);

// Whether the text is written as a URL (has "://"), whatever its scheme.
bool isHubUrl(const std::string& text);
