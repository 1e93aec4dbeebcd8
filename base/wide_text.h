// Text toward Windows: the program keeps Windows-1251 bytes (the book, its
// own strings) and meets the window system through the wide calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The UTF-16 unit of each Windows-1251 byte, as MultiByteToWideChar(1251)
// gives it (the unassigned 98 stays U+0098).
extern const wchar_t (&kCp1251ToUtf16)[256];

// Writes the `length` UTF-16 units of `bytes` to `out`.
inline void widenCp1251(const uint8_t* bytes, uint32_t length, wchar_t* out)
{
    for (uint32_t i = 0; i < length; ++i)
        out[i] = kCp1251ToUtf16[bytes[i]];
}
std::wstring widenCp1251(const char* bytes, size_t length);
std::wstring widenCp1251(const char* text);

// `text` in Windows-1251 when every character has its own byte there;
// false when one has none (no best fit: "é" does not become "e").
bool narrowToCp1251(const std::wstring& text, std::string& out);
