// Opening books one after another, reading them again in other encodings,
// and changing the font and the background through their dialogs: after a
// warm-up the process must hold the same memory, GDI and USER objects
// however often that is repeated.
#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/wait_cursor.h"
#include "engine/parallel.h"
#include "res/resource.h"
#include "shell/book.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "tests/window/process_counters.h"
#include "view/chapter_scan.h"
#include "view/document.h"
#include "view/font.h"
#include "view/viewport.h"

namespace {

// Heap pages the C runtime keeps after a free may come and go; a lost
// text or line table of the books below is far larger.
constexpr uint64_t kMemorySlack = 512 * 1024;

struct Snapshot {
    zp::MemoryCounters memory;
    zp::ObjectCounters objects;
};

Snapshot snapshot()
{
    zw::pump();
    // The chapter scan of the last book has its thread until its end.
    zw::pumpUntil([] { return gChapters.found && !gChapters.running; }, 5000);
    return {zp::memoryCounters(), zp::objectCounters()};
}

void print(const char* when, const Snapshot& s)
{
    std::printf("%s: %s; %s\n", when, zp::describe(s.memory).c_str(), zp::describe(s.objects).c_str());
}

testing::AssertionResult noMoreThan(const char* what, uint64_t before, uint64_t after, uint64_t slack)
{
    if (after <= before + slack)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << what << " grew from " << before << " to " << after << " bytes (+"
                                       << (after - before) / 1024 << " KB)";
}

void expectWhereItWas(const Snapshot& before, const Snapshot& after)
{
    EXPECT_TRUE(noMoreThan("committed private memory", before.memory.committedPrivate, after.memory.committedPrivate,
                           kMemorySlack));
    EXPECT_TRUE(noMoreThan("committed mapped memory", before.memory.committedMapped, after.memory.committedMapped,
                           kMemorySlack));
    // Wine gives no PrivateUsage, and its PagefileUsage counts its own
    // bookkeeping but not the large blocks: only the walk above is the
    // process's memory there.
    if (before.memory.privateUsage != 0) {
        EXPECT_TRUE(noMoreThan("PrivateUsage", before.memory.privateUsage, after.memory.privateUsage, kMemorySlack));
        EXPECT_TRUE(
            noMoreThan("PagefileUsage", before.memory.pagefileUsage, after.memory.pagefileUsage, kMemorySlack));
    }
    EXPECT_EQ(after.objects.gdiObjects, before.objects.gdiObjects) << "GDI objects";
    EXPECT_EQ(after.objects.userObjects, before.objects.userObjects) << "USER objects";
    EXPECT_EQ(after.objects.kernelHandles, before.objects.kernelHandles) << "kernel handles";
}

// A book as the loop opens it: its file, what its text becomes, and the
// encoding it is read again in once it is on screen.
struct LoopBook {
    std::string name;
    std::string text; // Windows-1251
    UINT codePage;    // of the file
    WORD reencode;    // command after the open, 0 for none
    int mark;
    std::string path;
};

class ResourceUse : public zb::BookTest {
protected:
    std::vector<LoopBook> books_;

    void SetUp() override
    {
        zb::BookTest::SetUp();
        // Of different sizes, so a lost buffer of any of them is not
        // taken again by the next open of the same size.
        books_ = {
            {"большая.txt", zb::sentenceLines(110000, "Первая"), 1251, 0, 0, ""},
            {"koi8.txt", zb::sentenceLines(20000, "Вторая"), 20866, IDM_ENC_KOI8R, 2, ""},
            {"dos.txt", zb::sentenceLines(3000, "Третья"), 866, IDM_ENC_ASCII, 1, ""},
        };
        for (LoopBook& book : books_) {
            book.path = folder_.path(book.name);
            zb::writeFile(book.path, zb::fromCp1251(book.text, book.codePage));
        }
    }

    // Opens the book, reads it again in its own encoding when it has one,
    // and scrolls into it, as a reader would.
    void openAndRead(const LoopBook& book)
    {
        zb::openByPath(book.path);
        if (book.reencode)
            zb::command(book.reencode);
        ASSERT_EQ(zb::title(), "Zorvaline - " + book.name);
        ASSERT_EQ(gBook.bookFileSize, book.text.size());
        ASSERT_TRUE(zb::encodingChecked(book.mark));
        // The book comes back where it was left, and moves on by a page.
        const uint32_t top = gViewport.topLine;
        zw::pressKey(VK_NEXT);
        ASSERT_GT(gViewport.topLine.load(), top);
    }

    void openEach(int rounds)
    {
        for (int round = 0; round < rounds; ++round)
            for (const LoopBook& book : books_)
                ASSERT_NO_FATAL_FAILURE(openAndRead(book));
    }
};

TEST_F(ResourceUse, AHundredOpensAndReencodesEndWhereTheWarmUpLeftOff)
{
    zb::MessageBoxes messages;
    const Snapshot start = snapshot();
    ASSERT_NO_FATAL_FAILURE(openEach(2));
    const Snapshot warm = snapshot();
    ASSERT_NO_FATAL_FAILURE(openEach(32));
    // The last book, read back as it is in the file, and once more in its
    // own encoding.
    zb::command(IDM_ENC_ANSI);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), zb::fromCp1251(books_.back().text, 866)));
    zb::command(IDM_ENC_ASCII);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), books_.back().text));
    const Snapshot after = snapshot();
    EXPECT_TRUE(messages.finish().empty()) << "every open succeeded";
    print("before the first open", start);
    print("after 6 opens", warm);
    print("after 102 opens", after);
    expectWhereItWas(warm, after);
}

// An open that fails leaves nothing behind either.
TEST_F(ResourceUse, FailedOpensOfAFileTooLargeToReadLeaveNothingBehind)
{
    const std::string tooLarge = folder_.path("огромная.txt");
    zb::writeFile(tooLarge, "");
    ASSERT_TRUE(zb::setFileSize(tooLarge, 0xE0000000ull));
    ASSERT_NO_FATAL_FAILURE(openAndRead(books_[0]));
    const auto failedOpen = [&] {
        zb::MessageBoxes messages;
        zb::openByPath(tooLarge);
        zb::expectOpenError(messages.finish());
        EXPECT_EQ(zb::title(), "Zorvaline - " + books_[0].name);
    };
    failedOpen();
    const Snapshot warm = snapshot();
    for (int i = 0; i < 20; ++i)
        failedOpen();
    expectWhereItWas(warm, snapshot());
}

// Takes the whole free address space in reserved blocks, then gives back
// one hole of `holeBytes` and some room elsewhere for the window system's
// small needs.
class AddressSpaceHog {
public:
    explicit AddressSpaceHog(uint32_t holeBytes)
    {
        for (uint32_t size : {kBlock, 64u * 1024u})
            while (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
                (size == kBlock ? blocks_ : small_).push_back(static_cast<uint8_t*>(p));
        std::sort(blocks_.begin(), blocks_.end());
        const size_t run = (holeBytes + kBlock - 1) / kBlock;
        for (size_t first = 0; first + run <= blocks_.size(); ++first) {
            if (blocks_[first + run - 1] != blocks_[first] + (run - 1) * kBlock)
                continue;
            for (size_t k = first; k < first + run; ++k)
                VirtualFree(blocks_[k], 0, MEM_RELEASE);
            blocks_.erase(blocks_.begin() + long(first), blocks_.begin() + long(first + run));
            holeMade_ = true;
            break;
        }
        // Every eighth block back, none of them next to another.
        for (size_t k = 0; k < blocks_.size(); k += 8)
            VirtualFree(blocks_[k], 0, MEM_RELEASE), blocks_[k] = nullptr;
    }
    ~AddressSpaceHog() { release(); }
    AddressSpaceHog(const AddressSpaceHog&) = delete;
    AddressSpaceHog& operator=(const AddressSpaceHog&) = delete;
    bool holeMade() const { return holeMade_; }
    void release()
    {
        for (uint8_t* p : blocks_)
            if (p)
                VirtualFree(p, 0, MEM_RELEASE);
        for (uint8_t* p : small_)
            VirtualFree(p, 0, MEM_RELEASE);
        blocks_.clear();
        small_.clear();
    }

private:
    static constexpr uint32_t kBlock = 1024 * 1024;
    std::vector<uint8_t*> blocks_;
    std::vector<uint8_t*> small_;
    bool holeMade_ = false;
};

// The mapping of the book is had, the buffer for its text is not: the
// open error, the book on screen kept, the mapping let go; and the same
// book opens once there is room.
TEST_F(ResourceUse, NoRoomForTheTextOfAMappedBookGivesTheOpenErrorAndKeepsNothing)
{
    constexpr uint32_t kBookBytes = 48 * 1024 * 1024;
    const std::string path = folder_.path("без места.txt");
    zb::writeFile(path, "");
    ASSERT_TRUE(zb::setFileSize(path, kBookBytes));
    ASSERT_NO_FATAL_FAILURE(openAndRead(books_[1]));
    {
        // The first message box of the process loads what every later one
        // uses, and the first wait cursor its pictures.
        zb::MessageBoxes messages;
        zb::openByPath(folder_.path("нет такой.txt"));
        zb::expectOpenError(messages.finish());
        SetCursor(SetCursor(systemCursor(IDC_WAIT)));
    }
    // On one thread: with the engine's workers the count of kernel handles
    // after the open varied by one or two from run to run.
    struct OneThread {
        ParallelSettings saved = gParallel;
        OneThread() { gParallel.threads = 1; }
        ~OneThread() { gParallel = saved; }
    } oneThread;
    const Snapshot before = snapshot();
    const uint8_t* text = gDocument.bytes;
    {
        // The book is read a block at a time: only its text needs the room.
        AddressSpaceHog hog(kBookBytes - 8 * 1024 * 1024);
        ASSERT_TRUE(hog.holeMade()) << "no run of free blocks for the hole";
        zb::MessageBoxes messages;
        zb::openByPath(path);
        const std::vector<zb::Message> shown = messages.finish();
        hog.release();
        zb::expectOpenError(shown);
    }
    EXPECT_EQ(gDocument.bytes, text);
    EXPECT_EQ(zb::title(), "Zorvaline - " + books_[1].name);
    const Snapshot after = snapshot();
    print("before the open without room", before);
    print("after it", after);
    expectWhereItWas(before, after);

    zb::MessageBoxes messages;
    zb::openByPath(path);
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(gBook.bookFileSize, kBookBytes);
    EXPECT_EQ(zb::title(), "Zorvaline - без места.txt");
}

class LookResourceUse : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 30 * int(gViewport.lineHeight) + 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::paragraphs(200, 45)));
    }
    void TearDown() override { zw::restoreDefaultLook(); }

    // The font command through its dialog, answered with a face and size.
    static void chooseFontSize(const char* size)
    {
        bool chosen = false;
        zw::DialogWatcher watcher("Шрифт", IDOK, [&chosen, size](HWND dialog) {
            chosen = zd::chooseInCombo(dialog, cmb1, "Liberation Sans") && zd::chooseInCombo(dialog, cmb3, size);
        });
        PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_FONT, 0);
        zw::pump();
        ASSERT_NE(watcher.finish(), nullptr);
        ASSERT_TRUE(chosen) << "no Liberation Sans at " << size << " points in the font dialog";
        zw::pump();
    }

    // The background command through its dialog; OK takes its black.
    static void chooseBlackBackground()
    {
        zw::DialogWatcher watcher("Выбор цвета", IDOK);
        SendDlgItemMessageA(gApp.panel, IDC_TB_COLOR, BM_CLICK, 0, 0);
        zw::pump();
        ASSERT_NE(watcher.finish(), nullptr);
        zw::pump();
        ASSERT_EQ(gFont.backgroundColor, RGB(0, 0, 0));
    }

    // Back to white, as the start made it, and the whole window painted.
    static void whiteAgain()
    {
        gFont.backgroundColor = RGB(255, 255, 255);
        RedrawWindow(gApp.mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        zw::pump();
    }

    static void changeTheLook(int times)
    {
        for (int i = 0; i < times; ++i) {
            ASSERT_NO_FATAL_FAILURE(chooseFontSize(i % 2 ? "12" : "20"));
            ASSERT_NO_FATAL_FAILURE(chooseBlackBackground());
            zw::pressKey(VK_NEXT);
            whiteAgain();
        }
    }
};

TEST_F(LookResourceUse, FontAndBackgroundChangesKeepTheGdiObjectCount)
{
    ASSERT_NO_FATAL_FAILURE(changeTheLook(2));
    const Snapshot warm = snapshot();
    const LONG height = gFont.description.lfHeight;
    ASSERT_NO_FATAL_FAILURE(changeTheLook(6));
    const Snapshot after = snapshot();
    EXPECT_EQ(gFont.description.lfHeight, height) << "the same size at the end as after the warm-up";
    print("after 2 changes of font and background", warm);
    print("after 8", after);
    expectWhereItWas(warm, after);
}

} // namespace
