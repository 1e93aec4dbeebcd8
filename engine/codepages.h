// The book's code page, as chosen from the Encoding menu, and the in-place
// conversion of a freshly imported text to Windows-1251.
#pragma once

#include <cstdint>

enum class TextEncoding : uint32_t {
    Ansi = 0,  // Windows-1251, nothing to convert
    Ascii = 1, // DOS code page 866
    Koi8r = 2,
};

extern const uint8_t kCp866ToCp1251[256];
extern const uint8_t kKoi8rToCp1251[256];

// Replaces each of the first `length` bytes by its Windows-1251 byte. The
// length never changes, so offsets mean the same place afterwards. `Ansi`
// and unknown values change nothing.
void convertCodePage(uint8_t* text, uint32_t length, TextEncoding encoding);
