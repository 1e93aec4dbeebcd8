// The settings fuzz target's check, callable without libFuzzer so that the
// corpus can be replayed as an ordinary test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Input: one choice byte, then the bytes of a settings file. The choice
// byte picks the settings and recent list in force before the read (bits
// 0-1 and 2-3), the book whose position the save records (bits 4-6) and
// that position (bit 7).
//
// The file is read, saved as the program saves it (the new content over
// the old file, never shortened), and the saved file read again from the
// same priors, with and without the old file's left-over bytes. Returns the
// first thing the second read took differently from the first, or a save of
// it that differs from the first save; "" when all agree.
std::string settingsRoundTripFault(const uint8_t* data, size_t size);
