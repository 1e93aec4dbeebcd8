#include "shell/dropped_files.h"

#include <shellapi.h>

#include "shell/book.h"
#include "shell/pending_open.h"

void onDropFiles(HDROP drop)
{
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > 0) {
        char path[kPathBytes] = {};
        const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
        // A path too long for the program is passed on empty: the open error.
        if (length < sizeof path)
            DragQueryFileA(drop, 0, path, sizeof path);
        requestOpen(path);
    }
    DragFinish(drop);
}
