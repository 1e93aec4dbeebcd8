/*
 * Holds the one definition of each global the header declares.
 */
#include "view/document.h"

DocumentText gDocument;
LineTable gLineTable;
CharWidthTable gCharWidths;
AdvanceArray gAdvances;
