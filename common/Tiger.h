#pragma once
// What ADC needs of libgcrypt: the Tiger hash (the 192-bit original, as
// Direct Connect uses it) and random bytes for the client's private id.

#include <string>

constexpr size_t TigerBytes = 24;

// The 24-byte digest of the bytes.
std::string tigerHash(const std::string& bytes);

// Bytes from libgcrypt's strong random source.
std::string randomBytes(size_t count);
