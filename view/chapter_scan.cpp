#include "view/chapter_scan.h"

#include <atomic>
#include <thread>

#include "base/app.h"
#include "base/messages.h"
#include "base/test_hooks.h"
#include "view/document.h"

ChapterState gChapters = {};

namespace {

// The scan's thread and what it owns. Its result is written there and read
// on the main thread only after the thread is joined.
struct Scan {
    std::thread thread;
    std::atomic<bool> cancel{false};
    ChapterList result;
    // A message of a scan stopped meanwhile carries an older number.
    WPARAM generation = 0;
};

Scan gScan;

void scan(const uint8_t* text, uint32_t length, WPARAM generation)
{
    gScan.result = findChapters(text, length, &gScan.cancel);
    testHook(TestHook::ChapterScan);
    PostMessageA(gApp.mainWindow, UM_CHAPTERSFOUND, generation, 0);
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
    try {
        gScan.thread = std::thread(scan, gDocument.bytes, gDocument.length, gScan.generation);
        gChapters.running = true;
    } catch (...) {
        // No thread to be had: the book has no contents this time.
        gChapters.found = true;
    }
}

void stopChapterScan()
{
    if (!gChapters.running)
        return;
    gScan.cancel = true;
    gScan.thread.join();
    gChapters.running = false;
    // Its message, if already posted, finds another generation.
    ++gScan.generation;
    gScan.result = {};
}

namespace {

void takeResult()
{
    gScan.thread.join();
    gChapters.running = false;
    gChapters.headings = std::move(gScan.result.headings);
    gScan.result = {};
    gChapters.found = true;
    if (gChapters.listener)
        PostMessageA(gChapters.listener, UM_CHAPTERSREADY, 0, 0);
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
    if (gChapters.running && generation == gScan.generation)
        takeResult();
}

int headingHolding(uint32_t offset)
{
    int holding = -1;
    for (size_t i = 0; i < gChapters.headings.size() && gChapters.headings[i].offset <= offset; ++i)
        holding = int(i);
    return holding;
}
