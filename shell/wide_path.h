// Paths and names between Windows, which takes them in UTF-16, and the
// program's records, which keep them as the settings file stores them
// (persist/stored_names.h).
#pragma once

#include <string>

std::string storedPathOf(const std::wstring& path);
std::wstring widePathOf(const char* stored);
std::wstring widePathOf(const std::string& stored);
// The UTF-8 name of an archive's entry, for Windows.
std::wstring wideFromUtf8(const std::string& utf8);
std::string utf8FromWide(const std::wstring& text);
// What follows the last backslash or slash: a title, a name without folders.
std::wstring lastNamePart(const std::wstring& path);
