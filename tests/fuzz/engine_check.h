// The engine fuzz target's check, callable without libFuzzer so that the
// corpus can be replayed as an ordinary test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes as a book (the first four choose the encoding and the form of
// a Unicode book, the width and the font), through import, conversion,
// layout, the preparation of every line and a search for a piece of the
// text. Returns what the painting or the search could not rely on, or ""
// when all holds.
std::string engineFault(const uint8_t* data, size_t size);
