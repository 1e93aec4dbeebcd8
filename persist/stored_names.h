// How the settings file keeps a path or a name: in Windows-1251 when that
// code page holds every one of its characters, exactly as every earlier
// file kept it; otherwise as UTF-8 behind kUtf8NameMark.
#pragma once

#include <cstddef>
#include <string>

// Byte 01 is a control character, which Windows allows in no file name
// and no path, so no Windows-1251 path or name can begin with it.
constexpr char kUtf8NameMark = '\x01';

// The stored bytes of a UTF-16 path or name.
std::string storedNameOf(const std::u16string& name);
// The UTF-16 text of stored bytes, of either form.
std::u16string nameFromStored(const char* bytes, size_t length);
std::u16string nameFromStored(const std::string& bytes);

// UTF-8 to UTF-16 and back. A malformed sequence becomes U+FFFD; an
// unpaired surrogate is written as three bytes, so it comes back as it was.
std::u16string utf16FromUtf8(const std::string& utf8);
std::string utf8FromUtf16(const std::u16string& text);
