/*
 * Converts paths and text between wide strings, the stored form and UTF-8, with std::u16string as
 * the step between.
 */
#include "shell/wide_path.h"

#include <cstring>

#include "persist/stored_names.h"

// The two helpers below copy unit by unit, which keeps surrogate pairs whole only while both types
// have the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows keeps text in UTF-16");

namespace {

std::wstring wideOf(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::u16string utf16Of(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

std::string storedPathOf(const std::wstring& path)
{
    return storedNameOf(utf16Of(path));
}

std::wstring widePathOf(const char* stored)
{
    return wideOf(nameFromStored(stored, std::strlen(stored)));
}

std::wstring widePathOf(const std::string& stored)
{
    return wideOf(nameFromStored(stored));
}

std::wstring wideFromUtf8(const std::string& utf8)
{
    return wideOf(utf16FromUtf8(utf8));
}

std::string utf8FromWide(const std::wstring& text)
{
    return utf8FromUtf16(utf16Of(text));
}

std::wstring lastNamePart(const std::wstring& path)
{
    // For "C:\books\a.txt" the last separator is at 8, giving "a.txt"; a path ending in a
    // separator gives an empty string.
    const size_t last = path.find_last_of(L"\\/");
    return last == std::wstring::npos ? path : path.substr(last + 1);
}
