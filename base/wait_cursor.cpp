#include "base/wait_cursor.h"

HCURSOR systemCursor(LPCSTR id)
{
    return LoadCursorW(nullptr, MAKEINTRESOURCEW(LOWORD(reinterpret_cast<ULONG_PTR>(id))));
}

WaitCursor::WaitCursor(uint64_t bytes, uint64_t least) : shown_(bytes >= least), previous_(nullptr)
{
    // The main thread serves no messages meanwhile, so nothing sets the
    // cursor back before the destructor does.
    if (shown_)
        previous_ = SetCursor(systemCursor(IDC_WAIT));
}

WaitCursor::~WaitCursor()
{
    if (shown_)
        SetCursor(previous_);
}
