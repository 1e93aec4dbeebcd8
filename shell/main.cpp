// Entry of Zorvaline.exe: the command line may name a book to open.
#include <windows.h>

#include "base/app.h"
#include "base/message_box.h"
#include "shell/command_line.h"
#include "shell/single_copy.h"
#include "shell/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // In UTF-16, so a book named in any script reaches the program whole.
    readCommandLine(argumentsOf(GetCommandLineW()));
    findProgramFiles();
    switch (takeStartTurn(gStartBook.path.c_str())) {
    case StartTurn::Handed:
        return 0;
    case StartTurn::Refused:
        return 1;
    case StartTurn::Run:
        break;
    }
    if (!startUp(instance)) {
        messageBox(nullptr, L"Не удалось создать главное окно", kMessageCaption, MB_OK | MB_ICONHAND);
        return 1;
    }
    return runMessageLoop();
}
