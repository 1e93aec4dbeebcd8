#include "view/chapter_scan.h"

#include <process.h>

#include <atomic>

#include "base/app.h"
#include "base/messages.h"
#include "base/test_hooks.h"
#include "view/document.h"
#include "view/reading_time.h"

ChapterState gChapters = {};

namespace {

// The scan's thread and what it owns. Its result is written there and read
// on the main thread only after the thread is joined.
struct Scan {
    // A thread of the system's own, not the thread library's: that one starts
    // and joins its threads under one process-wide lock, and the first time a
    // join must wait for it (a scan stopped as its thread starts) it gives the
    // lock an event kept for good, one handle more after some open or other.
    HANDLE thread = nullptr;
    const uint8_t* text = nullptr;
    uint32_t length = 0;
    std::atomic<bool> cancel{false};
    ChapterList result;
    // A message of a scan stopped meanwhile carries an older number.
    WPARAM generation = 0;
};

Scan gScan;

unsigned __stdcall scan(void* generation)
{
    gScan.result = findChapters(gScan.text, gScan.length, &gScan.cancel);
    testHook(TestHook::ChapterScan);
    PostMessageW(gApp.mainWindow, UM_CHAPTERSFOUND, reinterpret_cast<WPARAM>(generation), 0);
    return 0;
}

void join()
{
    WaitForSingleObject(gScan.thread, INFINITE);
    CloseHandle(gScan.thread);
    gScan.thread = nullptr;
}

} // namespace

void scanChaptersAfterPaint(bool book)
{
    stopChapterScan();
    gChapters.headings.clear();
    gChapters.found = !book;
    gChapters.pending = book;
}

void startPendingChapterScan()
{
    if (!gChapters.pending)
        return;
    gChapters.pending = false;
    gScan.cancel = false;
    gScan.result = {};
    ++gScan.generation;
    gScan.text = gDocument.bytes;
    gScan.length = gDocument.length;
    gScan.thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, scan, reinterpret_cast<void*>(gScan.generation), 0, nullptr));
    if (gScan.thread)
        gChapters.running = true;
    else
        gChapters.found = true; // no thread to be had: the book has no contents this time
}

void stopChapterScan()
{
    if (!gChapters.running)
        return;
    gScan.cancel = true;
    join();
    gChapters.running = false;
    // Its message, if already posted, finds another generation.
    ++gScan.generation;
    gScan.result = {};
}

namespace {

void takeResult()
{
    join();
    gChapters.running = false;
    gChapters.headings = std::move(gScan.result.headings);
    gScan.result = {};
    gChapters.found = true;
    if (gChapters.listener)
        PostMessageW(gChapters.listener, UM_CHAPTERSREADY, 0, 0);
}

} // namespace

void finishChapterScan()
{
    startPendingChapterScan();
    if (gChapters.running)
        takeResult();
    // Its message, still to come, finds another generation.
    ++gScan.generation;
}

void onChaptersFound(WPARAM generation)
{
    if (gChapters.running && generation == gScan.generation) {
        takeResult();
        showReadingTime();
    }
}

int headingHolding(uint32_t offset)
{
    int holding = -1;
    for (size_t i = 0; i < gChapters.headings.size() && gChapters.headings[i].offset <= offset; ++i)
        holding = int(i);
    return holding;
}
