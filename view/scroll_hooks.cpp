/*
 * Gives each hook a function that does nothing or reports no scroll, so calls need no null check.
 */
#include "view/scroll_hooks.h"

namespace {

bool no() { return false; }
bool noFrame(HWND) { return false; }
void nothing() {}
void nothingAfter(HDC, const RECT&) {}
void nothingTurned(bool) {}
double noRate() { return -1; }

} // namespace

ScrollHooks gScrollHooks = {no, no, no, no, noFrame, nothingAfter, no, nothing, nothingTurned, no, no, nothing, nothing, noRate};
