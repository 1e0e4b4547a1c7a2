#pragma once
// Base32 in the alphabet A-Z, 2-7, without '=' padding: the form Direct
// Connect uses for client ids and for certificate keyprints.

#include <string>

std::string base32Encode(const std::string& bytes);

// Reads upper- or lower-case text into `bytes`. False for a character
// outside the alphabet, for padding, and for a length no encoding produces
// or whose unused low bits are not zero: such text names no byte string.
bool base32Decode(const std::string& text, std::string& bytes);
