#include "base/wait_cursor.h"

WaitCursor::WaitCursor(uint64_t bytes, uint64_t least) : shown_(bytes >= least), previous_(nullptr)
{
    // The main thread serves no messages meanwhile, so nothing sets the
    // cursor back before the destructor does.
    if (shown_)
        previous_ = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

WaitCursor::~WaitCursor()
{
    if (shown_)
        SetCursor(previous_);
}
