/*
 * Joins both parts in UTF-16 and sets the result on gApp's main window.
 */
#include "shell/window_title.h"

#include <windows.h>

#include "base/app.h"

void showWindowTitle(const std::wstring& name)
{
    const std::wstring title = std::wstring(kProgramName) + L" - " + name;
    SetWindowTextW(gApp.mainWindow, title.c_str());
}
