// The zip fuzz target's check, callable without libFuzzer so that the
// corpus can be replayed as an ordinary test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes as an archive: its directory read, then each of its first
// entries opened and imported as the reader does, in pieces on threads.
// Returns what broke a promise (an entry grown past its size, a text that
// differs from the entry's own bytes), or "" when all holds.
std::string zipFault(const uint8_t* data, size_t size);
