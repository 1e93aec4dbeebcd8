/*
 * Cuts the program's name off a raw command line, makes one full path of the rest and opens it at
 * start. readCommandLine leaves its result in gStartBook, so it has to run before openStartBook. A
 * name that cannot be made into a full path keeps `given` true with an empty path, so the open is
 * still tried.
 */
#include "shell/command_line.h"

#include <windows.h>

#include <cwchar>

#include "base/modal_turn.h"

StartBook gStartBook;

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

} // namespace

const wchar_t* argumentsOf(const wchar_t* commandLine)
{
    if (!commandLine)
        return nullptr;
    const wchar_t* at = commandLine;
    // The program's name, quoted or up to the first blank, as Windows
    // itself cuts it off for WinMain.
    if (*at == L'"') {
        ++at;
        while (*at && *at != L'"')
            ++at;
        if (*at == L'"')
            ++at;
    } else {
        while (*at && !isBlank(*at))
            ++at;
    }
    while (isBlank(*at))
        ++at;
    return at;
}

void readCommandLine(const wchar_t* arguments)
{
    gStartBook = {};
    if (!arguments)
        return;
    while (isBlank(*arguments))
        ++arguments;
    const wchar_t* end;
    if (*arguments == L'"') {
        ++arguments;
        end = std::wcschr(arguments, L'"');
        // Without a closing quote the name runs to the end of the line.
        if (!end)
            end = arguments + std::wcslen(arguments);
    } else {
        // Unquoted, the whole line is the path: a name may hold spaces.
        end = arguments + std::wcslen(arguments);
        while (end > arguments && isBlank(end[-1]))
            --end;
    }
    if (end == arguments)
        return;
    gStartBook.given = true;
    const size_t length = size_t(end - arguments);
    if (length >= kWidePathMax)
        return;
    const std::wstring given(arguments, length);
    wchar_t full[kWidePathMax];
    const DWORD fullLength = GetFullPathNameW(given.c_str(), kWidePathMax, full, nullptr);
    // When the buffer is too small the call returns the size it needs, not 0, so both results mean
    // that no path was written.
    if (fullLength == 0 || fullLength >= kWidePathMax)
        return;
    gStartBook.path = full;
}

bool openStartBook()
{
    if (!gStartBook.given)
        return false;
    const ModalTurn turn;
    return turn.granted() && openBookAt(gStartBook.path.c_str());
}
