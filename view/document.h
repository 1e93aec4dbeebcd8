// The displayed document: its text, its current layout and the widths both
// were made with. One of each for the whole program; the main thread
// replaces them whole, an auto-scroll step may read them meanwhile.
#pragma once

#include "engine/document_text.h"
#include "engine/justify.h"
#include "engine/line_table.h"

extern DocumentText gDocument;
extern LineTable gLineTable;
extern CharWidthTable gCharWidths;
extern AdvanceArray gAdvances;
