// Entry of Zorvaline.exe. The command line is ignored.
#include <windows.h>

#include "shell/app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (!startUp(instance)) {
        MessageBoxA(nullptr, "Не удалось создать главное окно", kMessageCaption, MB_OK | MB_ICONHAND);
        return 1;
    }
    return runMessageLoop();
}
