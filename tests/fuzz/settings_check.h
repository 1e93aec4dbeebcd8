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
// same priors, with and without the old file's left-over bytes. Two reads
// into a state this run made: the old file read again after the save, as
// when the save did not reach the disk, must change nothing; and read after
// a place and a recent entry were made before any read, it must keep them
// and add the file's other books. Returns the first thing a read took
// otherwise, or a save that differs from the first save; "" when all agree.
std::string settingsRoundTripFault(const uint8_t* data, size_t size);
