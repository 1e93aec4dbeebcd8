// The contents dialog: the book's headings, the one of the reading line's
// chapter selected; a choice jumps there.
#pragma once

void onContents();
