// The chapters of the book on screen: found on a thread of their own once
// its first page is painted, handed to the main thread by a posted message,
// and stopped and waited for before the text they read goes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/chapters.h"

// Main thread only; the scan's thread writes a result of its own.
struct ChapterState {
    std::vector<Heading> headings; // of the text on screen, once `found`
    bool found;   // the scan of the text on screen has ended
    bool pending; // a scan is owed to the text on screen, to start after its first paint
    bool running;
    HWND listener; // a dialog to tell when the scan ends, or 0
};

extern ChapterState gChapters;

// A new text came on screen: what was found for the old one goes; a book
// (not the welcome text) gets its scan after its next paint.
void scanChaptersAfterPaint(bool book);
// The view's paint calls it; the scan owed starts here, off the main thread.
void startPendingChapterScan();
// Stops a running scan and waits for its thread; the text may go after it.
void stopChapterScan();
// Starts a scan still owed and waits for a running one to end, its
// headings taken: for the commands that need them at once.
void finishChapterScan();
// The handler of UM_CHAPTERSFOUND.
void onChaptersFound(WPARAM generation);

// The dialog that shows the list is told by this message when it fills.
constexpr UINT UM_CHAPTERSREADY = WM_APP + 1;

// The heading whose chapter holds `offset`: the last at or before it, or -1.
int headingHolding(uint32_t offset);
