// The window side of the viewport: the view's size, the scroll bar, the
// percent readout, the repaint, and putting a layout on screen.
#pragma once

#include <cstdint>

#include "engine/line_table.h"

// Reads the view's client size into the viewport, and the lines it holds.
void readViewSize();
// After the top line moved: clamped, and the reading position taken from it
// where the page shows on screen.
void settleShownPlace();
// Asks for a repaint without erasing, then updates scroll bar and readout.
void refreshView();
void syncScrollBar();
void showPercent();
// Puts a laid-out document on screen: `table`, made for gDocument at layout
// width `width`, takes the place of the layout shown (which is released),
// then the line holding readingOffset goes on top with the scroll bar, the
// readout and a running wave following. An open takes the two steps apart,
// since the new book's place is read between them. Under the paint guard
// while steps may run.
void showLayout(LineTable table, uint32_t width);
void takeLayout(LineTable table, uint32_t width);
void placeReadingPosition();
// Lays the text out again for the current width, reading position on top.
// False when the layout got no memory: the old one stays, its reading line
// put on top for the view's height.
bool relayout();
void seekTopLine();
