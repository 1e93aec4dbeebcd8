#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "base/app.h"
#include "base/message_box.h"
#include "shell/help.h"

void openHelp()
{
    // Beside the exe, whatever the current folder (the open dialog moves it).
    char path[sizeof gApp.exeFolder + 16];
    std::strcpy(path, gApp.exeFolder);
    std::strcat(path, "\\Zorvaline.chm");
    const HINSTANCE result = ShellExecuteA(gApp.mainWindow, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        messageBox(gApp.mainWindow, "Ошибка открытия справки", kMessageCaption, MB_OK | MB_ICONHAND);
}
