#include "shell/command_line.h"

#include <windows.h>

#include <cstring>

#include "base/modal_turn.h"

StartBook gStartBook;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

void readCommandLine(const char* arguments)
{
    gStartBook = {};
    if (!arguments)
        return;
    while (isBlank(*arguments))
        ++arguments;
    const char* end;
    if (*arguments == '"') {
        ++arguments;
        end = std::strchr(arguments, '"');
        if (!end)
            end = arguments + std::strlen(arguments);
    } else {
        // Unquoted, the whole line is the path: a name may hold spaces.
        end = arguments + std::strlen(arguments);
        while (end > arguments && isBlank(end[-1]))
            --end;
    }
    if (end == arguments)
        return;
    gStartBook.given = true;
    char given[MAX_PATH];
    const size_t length = size_t(end - arguments);
    if (length >= sizeof given)
        return;
    std::memcpy(given, arguments, length);
    given[length] = '\0';
    char full[kPathBytes];
    const DWORD fullLength = GetFullPathNameA(given, sizeof full, full, nullptr);
    if (fullLength == 0 || fullLength >= sizeof full)
        return;
    std::strcpy(gStartBook.path, full);
}

bool openStartBook()
{
    if (!gStartBook.given)
        return false;
    const ModalTurn turn;
    return turn.granted() && openBookAt(gStartBook.path);
}
