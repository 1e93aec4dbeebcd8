// The 3-D controls library gives dialogs a three-dimensional look where it
// exists. Current Windows has none, so it is loaded at run time and every
// step does nothing without it.
#pragma once

#include <windows.h>

void registerCtl3d(HINSTANCE instance);
void unregisterCtl3d();
