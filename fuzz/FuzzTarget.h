#pragma once
// The one entry every fuzz target defines. libFuzzer calls it with inputs it
// invents; the replay driver calls it with the kept corpus, so that the
// normal test build runs the very same code on every kept input.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
