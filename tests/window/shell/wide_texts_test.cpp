// What the program shows through the wide calls, read back with them: the
// title, dialog captions, message boxes, the find query typed as UTF-16; and
// the page, drawn and measured in UTF-16, exactly as the narrow calls drew it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/wide_text.h"
#include "engine/justify.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/window_title.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/document.h"
#include "view/find.h"
#include "view/font.h"
#include "view/view_window.h"
#include "view/viewport.h"

namespace {

TEST(UnicodeTitle, NamesTheProgramAndTheBookInAnyScript)
{
    const struct {
        const wchar_t* name;
        const wchar_t* title;
    } rows[] = {
        {L"Мои книги.txt", L"Zorvaline - Мои книги.txt"},
        {L"Κείμενο ✓.txt", L"Zorvaline - Κείμενο ✓.txt"},
        {L"café.txt", L"Zorvaline - café.txt"},
    };
    for (const auto& row : rows) {
        showWindowTitle(row.name);
        // Read with the wide call, since a narrow read would lose the Greek letters and the check
        // mark.
        EXPECT_EQ(zd::wideWindowText(gApp.mainWindow), row.title);
    }
    // Comes last, so the window is also left without a book's name from the rows above.
    setUntitledTitle();
    EXPECT_EQ(zd::wideWindowText(gApp.mainWindow), L"Zorvaline - Без имени");
}

TEST(UnicodeDialogs, CaptionsAndTextsAreTheRussianOnes)
{
    const struct {
        UINT command;
        const wchar_t* caption;
    } rows[] = {
        {IDM_GOTO, L"Переход по тексту"},
        {IDM_FIND, L"Поиск"},
    };
    for (const auto& row : rows) {
        std::wstring seen;
        // The driver finds its dialog by a narrow caption, so a caption in this table has to fit
        // Windows-1251. The wide caption is compared separately below.
        const std::string narrow = zd::cp1251Of(row.caption);
        // Set up before the command is given, because the callback is what cancels the dialog. If
        // no dialog comes, `seen` stays empty and the caption check fails as well.
        zd::Driver driver(narrow.c_str(), [&](HWND dialog) {
            seen = zd::wideWindowText(dialog);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        zb::command(row.command);
        EXPECT_TRUE(driver.finish()) << "no dialog for command " << row.command;
        EXPECT_EQ(seen, row.caption);
        zw::pump();
    }
}

// One page of Russian text: "тихий омут" on line 3.
std::string pondBook()
{
    std::string book = zw::numberedLines(60);
    // Ten bytes replace ten, one for each letter and the space, so the lines keep their length and
    // the match begins at 3 * kNumberedLineBytes. This needs the literal compiled as Windows-1251;
    // in UTF-8 it would be 19 bytes.
    book.replace(3 * zw::kNumberedLineBytes, 10, "тихий омут");
    return book;
}

class UnicodeFind : public testing::Test {
protected:
    void SetUp() override
    {
        // The find state is global, so a match or query from another test would carry over; it is
        // cleared here and again in TearDown.
        gFind = {};
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(pondBook()));
    }
    void TearDown() override
    {
        gFind = {};
        zw::pump();
    }

    // Ctrl+F's command, `typed` typed into the box as UTF-16, Find; the
    // message boxes that came of it.
    std::vector<zb::Message> findTyped(const std::wstring& typed)
    {
        // Declared ahead of the watcher, whose callback holds a reference to it, so it outlives
        // the watcher.
        std::atomic<bool> closed{false};
        zb::Watcher watcher(zd::cp1251Of(L"Поиск"), [&](HWND dialog) {
            HWND box = GetDlgItem(dialog, IDC_FIND_TEXT);
            // Selects whatever the box already holds and deletes it, so that an earlier query is
            // not left in front of the new one.
            SendMessageW(box, EM_SETSEL, 0, -1);
            SendMessageW(box, WM_CLEAR, 0, 0);
            zb::typeIntoWide(box, typed);
            // Posted, so the callback can go on to wait for the dialog to close instead of being
            // held until the command has been handled.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
            closed = zb::waitGone(dialog);
            // A dialog that did not close is cancelled, so the test can go on to report it instead
            // of waiting on it.
            if (!closed)
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        zb::MessageBoxes messages;
        zb::command(IDM_FIND);
        EXPECT_EQ(watcher.finish(), 1);
        EXPECT_TRUE(closed) << "the dialog stayed open";
        std::vector<zb::Message> boxes = messages.finish();
        zw::pump();
        return boxes;
    }
};

// The book has the words in small letters and the query has capitals, so this also covers matching
// without regard to case. The stored query keeps the capitals.
TEST_F(UnicodeFind, ARussianQueryTypedAsUtf16IsFoundAndHighlighted)
{
    const std::vector<zb::Message> boxes = findTyped(L"Тихий Омут");
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(gFind.haveMatch);
    EXPECT_EQ(gFind.matchStart, 3 * zw::kNumberedLineBytes);
    EXPECT_EQ(gFind.matchLength, 10u);
    EXPECT_EQ(std::string(gFind.text), zd::cp1251Of(L"Тихий Омут"));
}

// The book holds "cafe": a best fit would turn é into e and find it.
TEST_F(UnicodeFind, ACharacterOutsideWindows1251IsNotFoundWithoutASearch)
{
    zw::showDocument(pondBook() + "cafe\r\n");
    // The first query begins with a word the book does hold, so cutting or replacing only the
    // letter that does not fit could not pass unnoticed.
    for (const wchar_t* typed : {L"омут α", L"café", L"✓"}) {
        int searches = 0;
        // Counts for one row only, and stays in place through F3 below, so the second zero covers
        // the repeated search too.
        const zr::LookAt look(TestHook::Search, [&] { ++searches; });
        const std::vector<zb::Message> boxes = findTyped(typed);
        ASSERT_EQ(boxes.size(), 1u) << "for " << zd::cp1251Of(typed);
        EXPECT_EQ(boxes[0].wideText, L"Текст не найден");
        EXPECT_EQ(searches, 0) << "the book was searched";
        EXPECT_FALSE(gFind.haveMatch);
        // The page has not moved from the top.
        EXPECT_EQ(gViewport.topLine.load(), 0u);

        // F3 says the same at once, and the dialog shows the text typed.
        const std::vector<zb::Message> again = [&] {
            // The inner scope ends this collector before the next row's findTyped sets up its own.
            zb::MessageBoxes messages;
            zw::pressKey(VK_F3);
            zw::pump();
            return messages.finish();
        }();
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].wideText, L"Текст не найден");
        EXPECT_EQ(searches, 0);
        // Compared in UTF-16, as the narrow form could not hold these characters.
        EXPECT_EQ(std::wstring(gFind.typed), typed);
    }
}

// The box is shown twice because each helper answers it in its own way: the driver reads the
// caption, the collector the text.
TEST(UnicodeMessageBox, CaptionAndTextReadWideAreTheRussianOnes)
{
    std::wstring caption;
    const std::string narrow = zd::cp1251Of(kMessageCaption);
    zd::Driver driver(narrow.c_str(), [&](HWND box) {
        caption = zd::wideWindowText(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    showOpenError();
    EXPECT_TRUE(driver.finish());
    // Compared with a literal and not with kMessageCaption, which was used to find the box, so a
    // changed constant shows up here.
    EXPECT_EQ(caption, L"Сообщение от Zorvaline");

    zb::MessageBoxes messages;
    showOpenError();
    const std::vector<zb::Message> boxes = messages.finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].wideText, L"Ошибка при открытии файла");
}

TEST(PageText, TheTableIsWindows1251AsTheSystemConvertsIt)
{
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        wchar_t unit = 0;
        // Without MB_ERR_INVALID_CHARS the call also converts 0x98, which Windows-1251 leaves
        // undefined, so the table is held to the system's answer for that byte too.
        ASSERT_EQ(MultiByteToWideChar(1251, 0, &byte, 1, &unit, 1), 1);
        EXPECT_EQ(kCp1251ToUtf16[b], unit) << "byte " << b;
    }
}

TEST(PageText, WidthsAreThoseTheNarrowCallMeasures)
{
    INT narrow[256] = {};
    ASSERT_TRUE(GetCharWidthA(gFont.viewDc, 0, 255, narrow));
    // A negative width counts as 0: the table is unsigned, and -1 would become 4294967295.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(gCharWidths.width[b], uint32_t(narrow[b] > 0 ? narrow[b] : 0)) << "byte " << b;
}

// Every byte a book may hold, justified over several lines, and a match
// drawn over part of it.
std::string everyByteBook()
{
    std::string book;
    for (int round = 0; round < 3; ++round) {
        // Starts at the space, leaving out control characters. Each round gives 224 bytes, 32
        // spaces after the multiples of 7, and the line end: 258 bytes. The added spaces are where
        // lines can break and be stretched.
        for (int b = 0x20; b < 0x100; ++b) {
            book += char(b);
            if (b % 7 == 0)
                book += ' ';
        }
        book += "\r\n";
    }
    return book;
}

// The page's lines as the view lays them out, each handed to `draw` with
// its bytes, the count prepared and its row's top.
template <typename Draw>
void forEachVisibleLine(Draw draw)
{
    int y = gViewport.firstLineY;
    // Two limits, because a short document can end before the window's rows do.
    for (uint32_t line = gViewport.topLine, row = 0; row < gViewport.visibleLines && line < gViewport.lineCount;
         ++line, ++row) {
        const ScreenLine screen = screenLine(gLineTable, gDocument, line);
        draw(screen, y);
        y += int(gViewport.lineHeight);
    }
}

// A line drawn as the page drew it with ExtTextOutA, the match over it.
void drawLineNarrow(HDC dc, const ScreenLine& screen, int y)
{
    const uint8_t* bytes = gDocument.bytes + screen.start;
    // Fills the shared gAdvances and returns how many bytes to draw. The advances belong to this
    // line only until the next call, so both the text and the match below must be drawn before
    // then.
    const uint32_t drawn = prepareLine(bytes, screen.length, screen.endsParagraph,
                                       int32_t(gViewport.tableWidth.load()), gCharWidths, gAdvances);
    const RECT rect = {0, y, int(gViewport.viewWidth), y + int(gViewport.lineHeight)};
    ExtTextOutA(dc, textLeft(), y, ETO_OPAQUE, &rect, reinterpret_cast<const char*>(bytes), drawn,
                reinterpret_cast<const INT*>(gAdvances.entries));
    const uint32_t matchEnd = gFind.matchStart + gFind.matchLength;
    // Both ranges exclude their end, so a match that ends where the line begins does not touch it.
    // Past this check the subtractions below cannot wrap round.
    if (!gFind.haveMatch || matchEnd <= screen.start || gFind.matchStart >= screen.start + drawn)
        return;
    // Cuts the match down to this line. For a match over bytes 40 to 69 and 50 bytes drawn, a line
    // starting at 30 gives first 10 and end 40; one starting at 50 gives 0 and 20.
    const uint32_t first = gFind.matchStart > screen.start ? gFind.matchStart - screen.start : 0;
    const uint32_t end = matchEnd - screen.start < drawn ? matchEnd - screen.start : drawn;
    int x = textLeft();
    // Adds up the prepared advances and not the plain widths, so the highlight follows the
    // stretched spaces.
    for (uint32_t k = 0; k < first; ++k)
        x += gAdvances.entries[k];
    int right = x;
    for (uint32_t k = first; k < end; ++k)
        right += gAdvances.entries[k];
    const RECT found = {x, y, right, y + int(gViewport.lineHeight)};
    // Text and background colours change places for the match and are put back afterwards, as the
    // next line uses the same device context.
    SetTextColor(dc, gFont.backgroundColor);
    SetBkColor(dc, gFont.textColor);
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &found, reinterpret_cast<const char*>(bytes + first),
                end - first, reinterpret_cast<const INT*>(gAdvances.entries + first));
    SetTextColor(dc, gFont.textColor);
    SetBkColor(dc, gFont.backgroundColor);
}

TEST(PageText, ThePageIsDrawnPixelForPixelAsTheNarrowCallDrewIt)
{
    zw::showDocument(everyByteBook());
    ASSERT_GT(gViewport.lineCount.load(), 3u) << "the text wraps";
    // The match is set by hand, so the comparison does not depend on a search.
    gFind.haveMatch = true;
    gFind.matchStart = 40;
    gFind.matchLength = 30;
    InvalidateRect(gApp.view, nullptr, FALSE);
    // The repaint has to run before the shot, which would otherwise show the page without the
    // match.
    zw::pump();
    const zw::Shot wide(gApp.view);

    // Draws over the same window, in the rows the view itself uses, so a difference comes from the
    // drawing and not from the place.
    forEachVisibleLine([](const ScreenLine& screen, int y) { drawLineNarrow(gFont.viewDc, screen, y); });
    // GDI may hold calls back in a batch; flushing puts them on the window before the shot.
    GdiFlush();
    const zw::Shot narrow(gApp.view);
    gFind = {};
    InvalidateRect(gApp.view, nullptr, FALSE);
    zw::pump();
    if (!(wide == narrow)) {
        wide.save("page-wide.ppm");
        narrow.save("page-narrow.ppm");
    }
    EXPECT_TRUE(wide == narrow) << "the page differs from the narrow call's drawing (page-wide.ppm, page-narrow.ppm)";
}

// How long the page's lines take to draw each way, the fastest of many
// rounds; the wide drawing converts the bytes through the table first.
TEST(PageText, DISABLED_APageDrawnWideCostsWhatTheNarrowDrawCost)
{
    zw::showDocument(zw::paragraphs(40, 60));
    const auto fastest = [](auto drawLine) {
        LARGE_INTEGER frequency = {};
        QueryPerformanceFrequency(&frequency);
        // Starts above any likely time, so the first round replaces it. Taking the fastest round
        // drops those that were interrupted.
        double best = 1e9;
        for (int round = 0; round < 300; ++round) {
            LARGE_INTEGER t0 = {};
            LARGE_INTEGER t1 = {};
            QueryPerformanceCounter(&t0);
            forEachVisibleLine(drawLine);
            // Flushed inside the timed stretch, or batched drawing could fall outside the
            // measurement.
            GdiFlush();
            QueryPerformanceCounter(&t1);
            // Ticks to milliseconds: 25000 ticks at 10000000 a second are 2.5 ms.
            const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(frequency.QuadPart);
            best = ms < best ? ms : best;
        }
        return best;
    };
    const double wide = fastest([](const ScreenLine& screen, int y) {
        const RECT rect = {0, y, int(gViewport.viewWidth), y + int(gViewport.lineHeight)};
        drawScreenLine(gFont.viewDc, screen, y, rect, 0);
    });
    const double narrow = fastest([](const ScreenLine& screen, int y) { drawLineNarrow(gFont.viewDc, screen, y); });
    std::printf("a page of %u lines: wide %.3f ms, narrow %.3f ms\n", gViewport.visibleLines.load(), wide, narrow);
    InvalidateRect(gApp.view, nullptr, FALSE);
    zw::pump();
    // A quarter more is allowed, plus 0.05 ms so that timer noise does not decide a very quick
    // page: 0.4 ms narrow allows just under 0.55 ms wide.
    EXPECT_LT(wide, narrow * 1.25 + 0.05);
}

} // namespace
