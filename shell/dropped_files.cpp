#include "shell/dropped_files.h"

#include <shellapi.h>

#include <vector>

#include "shell/book.h"
#include "shell/pending_open.h"

void onDropFiles(HDROP drop)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > 0) {
        std::vector<wchar_t> path(kWidePathMax, L'\0');
        const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
        // A path too long for the program is passed on empty: the open error.
        if (length < kWidePathMax)
            DragQueryFileW(drop, 0, path.data(), kWidePathMax);
        requestOpen(path.data());
    }
    DragFinish(drop);
}
