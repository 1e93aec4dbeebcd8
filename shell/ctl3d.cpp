/*
 * Finds the library's functions by name at run time, and remembers the instance only once both
 * start calls were found and made, so that unregistering follows a registration.
 */
#include "shell/ctl3d.h"

namespace {

using Ctl3dCall = BOOL(WINAPI*)(HINSTANCE);

HMODULE gCtl3d = nullptr;
HINSTANCE gRegistered = nullptr;

// Null without the library or the name, so callers test one pointer.
Ctl3dCall entry(const char* name)
{
    return gCtl3d ? reinterpret_cast<Ctl3dCall>(reinterpret_cast<void*>(GetProcAddress(gCtl3d, name))) : nullptr;
}

} // namespace

void registerCtl3d(HINSTANCE instance)
{
    gCtl3d = LoadLibraryW(L"ctl3d32.dll");
    Ctl3dCall registerCall = entry("Ctl3dRegister");
    Ctl3dCall subclassCall = entry("Ctl3dAutoSubclass");
    if (!registerCall || !subclassCall)
        return;
    registerCall(instance);
    subclassCall(instance);
    gRegistered = instance;
}

void unregisterCtl3d()
{
    Ctl3dCall unregisterCall = entry("Ctl3dUnregister");
    if (unregisterCall && gRegistered)
        unregisterCall(gRegistered);
    gRegistered = nullptr;
}
