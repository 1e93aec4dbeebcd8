#include "view/find_all.h"

#include <process.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "base/app.h"
#include "base/command.h"
#include "base/message_box.h"
#include "base/test_hooks.h"
#include "engine/find_all.h"
#include "res/resource.h"
#include "view/document.h"
#include "view/find.h"
#include "view/find_all_dialog.h"
#include "view/find_dialog.h"
#include "view/navigation.h"
#include "view/scroll_hooks.h"

namespace {

// The search's thread and what it shares with the main thread. The thread
// writes matches only past `published`, and publishes each batch after it
// is written, so the main thread reads the ones before it without a lock.
struct Run {
    // A thread of the system's own, as the chapter scan's (see there).
    HANDLE thread = nullptr;
    SearchQuery query;
    const uint8_t* text = nullptr;
    uint32_t length = 0;
    HWND listener = nullptr;
    std::unique_ptr<TextMatch[]> matches; // room for one more than the list shows
    std::atomic<size_t> published{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> cancel{false};
    // A message is on its way; the thread posts no other until it is taken.
    std::atomic<bool> posted{false};
};

Run gRun;

void tellListener()
{
    if (!gRun.posted.exchange(true))
        PostMessageW(gRun.listener, UM_FINDALLBATCH, 0, 0);
}

unsigned __stdcall search(void*)
{
    findAllMatches(gRun.query, gRun.text, gRun.length, kMaxListedMatches + 1, kFindAllPieceBytes, &gRun.cancel,
                   [](const TextMatch* found, size_t count) {
                       const size_t at = gRun.published.load(std::memory_order_relaxed);
                       for (size_t i = 0; i < count; ++i)
                           gRun.matches[at + i] = found[i];
                       gRun.published.store(at + count);
                       tellListener();
                       testHook(TestHook::FindAllBatch);
                   });
    gRun.ended.store(true);
    tellListener();
    return 0;
}

} // namespace

bool startFindAll(const SearchQuery& query, HWND listener)
{
    stopFindAll();
    if (!gRun.matches)
        gRun.matches.reset(new TextMatch[kMaxListedMatches + 1]);
    gRun.query = query;
    gRun.text = gDocument.bytes;
    gRun.length = gDocument.length;
    gRun.listener = listener;
    gRun.published = 0;
    gRun.ended = false;
    gRun.cancel = false;
    gRun.posted = false;
    gRun.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, search, nullptr, 0, nullptr));
    return gRun.thread != nullptr;
}

void stopFindAll()
{
    if (!gRun.thread)
        return;
    gRun.cancel = true;
    WaitForSingleObject(gRun.thread, INFINITE);
    CloseHandle(gRun.thread);
    gRun.thread = nullptr;
    gRun.listener = nullptr;
}

FoundSoFar takeFoundSoFar()
{
    gRun.posted = false;
    // Ended first: once it is, every batch has been published before it.
    const bool ended = gRun.ended.load();
    const size_t count = gRun.published.load();
    return {gRun.matches.get(), count, ended};
}

void onFindAll()
{
    const ScrollPause pause;
    if (!runFindDialog())
        return;
    // A text with a letter Windows-1251 lacks is in no book.
    SearchQuery query;
    if (gFind.text[0] == 0) {
        messageBox(gApp.mainWindow, L"Текст не найден", kMessageCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!compileQuery(reinterpret_cast<const uint8_t*>(gFind.text), uint32_t(std::strlen(gFind.text)),
                      gFind.matchCase, query))
        return;
    const FindAllChoice choice = runFindAllDialog(query);
    if (choice.nothingFound) {
        messageBox(gApp.mainWindow, L"Текст не найден", kMessageCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!choice.chosen)
        return;
    // A running scroll would carry the match away, as after F3.
    if (gScrollHooks.running())
        runCommand(IDM_AUTOSCROLL);
    jumpTo(choice.match.start, choice.match.length, BackPush::WhenPageMoves);
}
