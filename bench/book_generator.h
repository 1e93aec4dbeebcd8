// A deterministic book of Russian prose in Windows-1251, hard-wrapped at
// about 72 columns with CR LF, the way plain-text books are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> generateRussianBook(size_t bytes, uint32_t seed = 1);
