#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/app.h"
#include "base/message_box.h"
#include "base/wide_text.h"
#include "shell/help.h"

void openHelp()
{
    // Beside the exe, whatever the current folder (the open dialog moves it).
    const std::wstring path = std::wstring(gApp.exeFolderW) + L"\\Zorvaline.chm";
    const HINSTANCE result = ShellExecuteW(gApp.mainWindow, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        messageBox(gApp.mainWindow, L"Ошибка открытия справки", kMessageCaption, MB_OK | MB_ICONHAND);
}
