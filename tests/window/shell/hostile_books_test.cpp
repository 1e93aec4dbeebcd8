// Books no one would write on purpose, opened through the real main window
// the way a recent command opens them, then read to the end: End, a resize
// that re-wraps the text and back, and every auto-scroll mode at its top
// speed from the last page but one until it stops by itself. Two of them
// are taken away from under the reader after the open.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/speed_levels.h"
#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

using za::AutoScrollTest;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kSpace = 0x20;

// Few rows keep the smooth and wave runs short; an even number makes the
// half-screen steps land exactly on the last page.
constexpr uint32_t kRows = 6;
constexpr int kWidth = 580;
constexpr int kNarrowWidth = 300;
constexpr uint32_t kNarrowRows = kRows + 3;

int lineHeight()
{
    return int(gViewport.lineHeight);
}

int viewHeight(uint32_t rows)
{
    return int(rows) * lineHeight() + 7;
}

uint32_t startOf(uint32_t line)
{
    return lineStart(gLineTable, line);
}

// Page Up from the end.
uint32_t lastPageButOne()
{
    const uint32_t step = kRows - 1;
    return maxTop() > step ? maxTop() - step : 0;
}

// The readout for a top line: 100% once the page reaches past the text.
std::string percentAt(uint32_t top)
{
    const uint64_t count = gViewport.lineCount;
    const uint32_t value = uint64_t(top) + gViewport.visibleLines > count || gDocument.length == 0
                               ? 100
                               : uint32_t(uint64_t(startOf(top)) * 100 / gDocument.length);
    return std::to_string(value) + "%";
}

// The line that holds `offset`: the last one starting at or before it.
uint32_t lineHoldingOffset(uint32_t offset)
{
    uint32_t line = 0;
    while (line + 1 < gViewport.lineCount && startOf(line + 1) <= offset)
        ++line;
    return line;
}

std::vector<uint32_t> lineStarts()
{
    return std::vector<uint32_t>(gLineTable.cells + 1, gLineTable.cells + 1 + gViewport.lineCount);
}

// The layout on screen, checked line by line against what any layout of
// the text must be: starts from 0 rising to the terminator, a CR LF only
// at the end of a line and never split, and no line wider than `limit`
// without its trailing spaces, unless it is a single byte.
testing::AssertionResult wellLaidOut(uint32_t limit)
{
    const uint32_t count = gViewport.lineCount;
    if (count == 0 || lineCount(gLineTable) != count)
        return testing::AssertionFailure() << "line count " << count << " against the table's "
                                           << lineCount(gLineTable);
    if (gLineTable.cells[1 + count] != 0)
        return testing::AssertionFailure() << "no terminator after line " << count - 1;
    if (startOf(0) != 0)
        return testing::AssertionFailure() << "line 0 starts at " << startOf(0);
    const uint8_t* text = gDocument.bytes;
    const uint32_t length = gDocument.length;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t start = startOf(i);
        const uint32_t end = i + 1 < count ? startOf(i + 1) : length;
        if (end < start || end > length || (end == start && i + 1 < count))
            return testing::AssertionFailure() << "line " << i << " runs from " << start << " to " << end;
        for (uint32_t k = start; k < end && k + 1 < length; ++k)
            if (text[k] == kCr && text[k + 1] == kLf && k + 2 != end)
                return testing::AssertionFailure() << "line " << i << " has a CR LF at " << k << " not at its end";
        const bool crlf = end - start >= 2 && text[end - 2] == kCr && text[end - 1] == kLf;
        // The space a line breaks at stays at its end even when it overflowed.
        uint32_t body = crlf ? end - 2 : end;
        while (body > start + 1 && text[body - 1] == kSpace)
            --body;
        uint64_t width = 0;
        for (uint32_t k = start; k < body; ++k)
            width += gCharWidths.width[text[k]];
        if (width > limit && body - start > 1)
            return testing::AssertionFailure() << "line " << i << " is " << width << " px wide for " << limit;
    }
    return testing::AssertionSuccess();
}

// The bytes a reader sees as letters: everything but TAB, CR, LF and space,
// which the import may turn into one another or drop at a line's end.
std::string letters(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        if (b != kTab && b != kCr && b != kLf && b != kSpace)
            out += c;
    }
    return out;
}

std::string repeated(const std::string& unit, size_t times)
{
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

std::string replaced(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    return out.append(text, at, std::string::npos);
}

// --- The books ------------------------------------------------------------

std::string emptyBook() { return std::string(); }
std::string oneCr() { return "\r"; }
std::string onlyCrLf() { return repeated("\r\n", 5000); }
std::string onlyTabs() { return std::string(7000, '\t'); }
// "ж" (E6) repeated: 3 MB without a space or a hyphen to break at.
std::string threeMegabyteWord() { return std::string(3u * 1024 * 1024, '\xE6'); }

std::string randomBinary()
{
    std::mt19937 random(20240607);
    std::string bytes(256 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const uint32_t r = random();
        for (size_t k = 0; k < 4; ++k)
            bytes[i + k] = char(r >> (8 * k));
    }
    return bytes;
}

std::string bareLf()
{
    std::string text;
    char line[32];
    for (int i = 0; i < 2000; ++i) {
        std::snprintf(line, sizeof line, "Строка %04d.\n", i);
        text += line;
    }
    return text;
}

// CR LF, LF CR, lone CR and lone LF, and a lone LF right before a CR LF;
// the file ends with a lone CR.
std::string mixedBreaks()
{
    std::string text;
    char unit[96];
    for (int i = 0; i < 1500; ++i) {
        std::snprintf(unit, sizeof unit, "Абзац %04d.\r\nодин\nдва\rтри\n\rчетыре\n\r\n", i);
        text += unit;
    }
    return text + "\r";
}

std::string utf8WithMark()
{
    return "\xEF\xBB\xBF" + zb::recode(zw::paragraphs(60, 30), 1251, CP_UTF8);
}

// Found to be UTF-8 and read as the Windows-1251 text it was made from.
std::string utf8AsWindows1251(const std::string&)
{
    return zw::paragraphs(60, 30);
}

// One-line paragraphs over and over, so the text is the file itself.
std::string fiftyMegabytes()
{
    const std::string block = zw::paragraphs(100, 60);
    return repeated(block, (50u * 1024 * 1024 + block.size() - 1) / block.size());
}

std::string victimText() { return zw::paragraphs(120, 40); }
// A cut at a paragraph's end: the first half of the same paragraphs.
const size_t kTruncatedSize = zw::paragraphs(60, 40).size();

std::string sameText(const std::string& file) { return file; }
std::string tabsAsSpaces(const std::string& file) { return replaced(file, "\t", "    "); }
// A CR LF after a full stop ends its paragraph; one after a lone LF joins
// the lines with a space.
std::string lfPairsAsSpaces(const std::string& file) { return replaced(file, "\n\r\n", "\n "); }

// Without a CR LF pair each LF, or failing those each CR, ends a line; these
// lines end in full stops, so each stays a paragraph.
std::string lfAsCrLf(const std::string& file) { return replaced(file, "\n", "\r\n"); }
std::string crAsCrLf(const std::string& file) { return replaced(file, "\r", "\r\n"); }

uint32_t oneLine() { return 1; }
uint32_t fiveThousandLines() { return 5000; }
// Runs of one byte are cut where the next byte would overflow.
uint32_t linesOfRun(uint32_t runLength, uint8_t byte)
{
    const uint32_t perLine = std::max<uint32_t>(layoutWidth() / gCharWidths.width[byte], 1);
    return (runLength + perLine - 1) / perLine;
}
uint32_t tabLines() { return linesOfRun(7000 * 4, kSpace); }
uint32_t wordLines() { return linesOfRun(3u * 1024 * 1024, 0xE6); }

enum class Afterwards { Nothing, ReopenFails, ReopenAtStart };

struct HostileCase {
    const char* name;
    const char* file;
    std::string (*bytes)();
    // The reflowed text worked out from the file's bytes; null where only
    // its letters are checked.
    std::string (*document)(const std::string& file);
    uint32_t (*lines)(); // null where not worked out
    bool drawsText;      // the first and the last line show ink
    // Done to the file right after the open; what opening it again gives.
    void (*spoil)(const std::string& path);
    Afterwards afterwards;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

void deleteIt(const std::string& path)
{
    EXPECT_TRUE(DeleteFileA(path.c_str())) << "error " << GetLastError();
}

void truncateIt(const std::string& path)
{
    EXPECT_TRUE(zb::setFileSize(path, kTruncatedSize)) << "error " << GetLastError();
}

const HostileCase kCases[] = {
    {"Empty", "пустая.txt", emptyBook, sameText, oneLine, false, nullptr, Afterwards::Nothing},
    {"OneCr", "cr.txt", oneCr, crAsCrLf, oneLine, false, nullptr, Afterwards::Nothing},
    {"OnlyCrLfPairs", "пустые строки.txt", onlyCrLf, sameText, fiveThousandLines, false, nullptr,
     Afterwards::Nothing},
    {"SevenThousandTabs", "tabs.txt", onlyTabs, tabsAsSpaces, tabLines, false, nullptr, Afterwards::Nothing},
    {"ThreeMegabyteWord", "слово.txt", threeMegabyteWord, sameText, wordLines, true, nullptr, Afterwards::Nothing},
    {"RandomBinaryWithNuls", "random.bin", randomBinary, nullptr, nullptr, true, nullptr, Afterwards::Nothing},
    {"BareLf", "lf.txt", bareLf, lfAsCrLf, nullptr, true, nullptr, Afterwards::Nothing},
    {"MixedCrAndLf", "crlf.txt", mixedBreaks, lfPairsAsSpaces, nullptr, true, nullptr, Afterwards::Nothing},
    {"Utf8WithByteOrderMark", "utf8.txt", utf8WithMark, utf8AsWindows1251, nullptr, true, nullptr, Afterwards::Nothing},
    {"FiftyMegabytes", "большая.txt", fiftyMegabytes, sameText, nullptr, true, nullptr, Afterwards::Nothing},
    {"DeletedAfterTheOpen", "удалённая.txt", victimText, sameText, nullptr, true, deleteIt, Afterwards::ReopenFails},
    {"TruncatedAfterTheOpen", "усечённая.txt", victimText, sameText, nullptr, true, truncateIt,
     Afterwards::ReopenAtStart},
};

// --- The reading ------------------------------------------------------------

class HostileBook : public zb::BookTest, public testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override
    {
        zb::BookTest::SetUp();
        ASSERT_FALSE(gAutoScroll.autoScrollRunning);
        gAutoScroll.instantHalfShift = false;
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(kWidth, viewHeight(kRows)));
    }

    void TearDown() override
    {
        if (gAutoScroll.autoScrollRunning)
            AutoScrollTest::clickAuto();
        EXPECT_TRUE(za::timerThreadIdle());
        gAutoScroll.smoothLevel = 20;
        gAutoScroll.halfScreenLevel = 61;
        gAutoScroll.waveLevel = 61;
        AutoScrollTest::useMode(ScrollMode::Smooth, 20);
        gViewport.firstLineY = kTopMargin;
        zb::BookTest::TearDown();
    }

    // Row 0 at the top margin.
    static int rowTop(uint32_t row) { return kTopMargin + int(row) * lineHeight(); }

    void expectOpened(const HostileCase& c, const std::string& bytes);
    void expectEnd(const HostileCase& c);
    void resizeAndBack();
    void runToTheEnd(ScrollMode mode, const HostileCase& c);
    void leaveAndReopen(const HostileCase& c, const std::string& path, const std::string& bytes);
};

void HostileBook::expectOpened(const HostileCase& c, const std::string& bytes)
{
    EXPECT_EQ(zb::title(), std::string("Zorvaline - ") + c.file);
    EXPECT_EQ(gBook.bookFileSize, bytes.size());
    const std::string shown = zb::documentText();
    if (c.document) {
        EXPECT_TRUE(zb::sameBytes(shown, c.document(bytes)));
    }
    const std::string& source = c.document ? c.document(bytes) : bytes;
    EXPECT_TRUE(zb::sameBytes(letters(shown), letters(source))) << "letters lost or moved";
    EXPECT_EQ(shown.find('\t'), std::string::npos) << "a TAB left in the text";
    if (c.lines) {
        EXPECT_EQ(gViewport.lineCount.load(), c.lines());
    }
    EXPECT_TRUE(wellLaidOut(layoutWidth()));
    ASSERT_EQ(gViewport.visibleLines.load(), kRows);
    zw::expectShown(0, percentAt(0).c_str());
    EXPECT_EQ(gViewport.readingOffset.load(), 0u);

    const zw::Shot page(gApp.view);
    if (c.drawsText) {
        EXPECT_NE(page.inkLeft(rowTop(0), rowTop(1), za::kWhite), -1) << "the first line is not drawn";
    }
    const uint32_t rows = std::min<uint32_t>(gViewport.lineCount, kRows + 1);
    EXPECT_TRUE(page.all(0, std::min(rowTop(rows), page.height()), page.width(), page.height(), za::kWhite))
        << "ink below the last line";
}

void HostileBook::expectEnd(const HostileCase& c)
{
    const uint32_t count = gViewport.lineCount;
    zw::pressKey(VK_END);
    const uint32_t top = count > kRows ? count - kRows + 1 : 0;
    zw::expectShown(top, percentAt(top).c_str());
    EXPECT_EQ(gViewport.readingOffset.load(), startOf(top));
    // The last line on the bottom row but one, the bottom row blank.
    const zw::Shot page(gApp.view);
    if (count > kRows) {
        EXPECT_TRUE(page.all(0, rowTop(kRows - 1), page.width(), page.height(), za::kWhite))
            << "the row under the last line is not blank";
        if (c.drawsText) {
            EXPECT_NE(page.inkLeft(rowTop(kRows - 2), rowTop(kRows - 1), za::kWhite), -1)
                << "the last line is not on the bottom row but one";
        }
    }
}

// Narrower and taller, so the text wraps anew and more rows fit; then back,
// to the very layout it had.
void HostileBook::resizeAndBack()
{
    const std::vector<uint32_t> before = lineStarts();
    const uint32_t place = gViewport.readingOffset;

    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(kNarrowWidth, viewHeight(kNarrowRows)));
    zw::pump();
    EXPECT_EQ(gViewport.visibleLines.load(), kNarrowRows);
    EXPECT_TRUE(wellLaidOut(kNarrowWidth - kSideMargins));
    const uint32_t narrowTop = std::min(lineHoldingOffset(place), maxTop());
    zw::expectShown(narrowTop, percentAt(narrowTop).c_str());
    const uint32_t narrowPlace = gViewport.readingOffset;
    EXPECT_EQ(narrowPlace, startOf(narrowTop));

    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(kWidth, viewHeight(kRows)));
    zw::pump();
    EXPECT_TRUE(lineStarts() == before) << "the same width gave another layout";
    const uint32_t top = std::min(lineHoldingOffset(narrowPlace), maxTop());
    zw::expectShown(top, percentAt(top).c_str());
}

void HostileBook::runToTheEnd(ScrollMode mode, const HostileCase& c)
{
    AutoScrollTest::useMode(mode, topLevel(mode));
    zw::pressKey(VK_END);
    zw::pressKey(VK_PRIOR);
    const uint32_t from = lastPageButOne();
    ASSERT_EQ(gViewport.topLine.load(), from);
    ASSERT_EQ(gViewport.firstLineY.load(), kTopMargin);

    AutoScrollTest::clickAuto();
    ASSERT_TRUE(AutoScrollTest::running());
    ASSERT_TRUE(zw::pumpUntil([] { return !gAutoScroll.autoScrollRunning; }, za::kPatience))
        << "did not stop at the end";
    ASSERT_TRUE(za::timerThreadIdle()) << "the timer thread hangs";
    zw::pump();
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_STOPPED));

    const uint32_t count = gViewport.lineCount;
    const int lh = lineHeight();
    const zw::Shot left(gApp.view);
    const int height = left.height();
    if (mode == ScrollMode::Smooth) {
        // Stopped as the last line came wholly into view, as it was scrolled.
        const uint32_t top = gViewport.topLine;
        const int y = gViewport.firstLineY;
        const int belowText = y + int(count - top) * lh;
        EXPECT_LE(belowText, height) << "the last line is cut off";
        if (count > kRows) {
            EXPECT_GT(belowText, height - lh) << "stopped with room for another line";
        } else {
            EXPECT_EQ(top, 0u);
            EXPECT_EQ(y, kTopMargin);
        }
        EXPECT_EQ(gViewport.readingOffset.load(), startOf(top));
        EXPECT_EQ(zw::scrollState().pos, int(top));
        // The end of the text is on the page: the readout says so, as End's.
        EXPECT_EQ(zw::percentText(), "100%");
        char rate[16] = {};
        GetDlgItemTextA(gApp.panel, IDC_TB_RATE, rate, sizeof rate);
        EXPECT_STREQ(rate, "0");
        EXPECT_TRUE(za::samePixels(left, za::repaintedView(), kTopMargin, belowText));
        return;
    }

    // HalfScreen and Wave end on the last page, drawn in order.
    zw::expectShown(maxTop(), "100%");
    EXPECT_EQ(gViewport.readingOffset.load(), startOf(maxTop()));
    EXPECT_TRUE(left.all(0, rowTop(std::min<uint32_t>(count - maxTop(), kRows - 1)), left.width(), height,
                         za::kWhite))
        << "ink below the last line";
    if (c.drawsText && count > kRows) {
        EXPECT_NE(left.inkLeft(rowTop(kRows - 2), rowTop(kRows - 1), za::kWhite), -1)
            << "the last line is not on the bottom row but one";
    }
    const zw::Shot repainted = za::repaintedView();
    if (mode == ScrollMode::Wave) {
        EXPECT_TRUE(za::samePixels(left, repainted));
        return;
    }
    EXPECT_FALSE(left.any(0, 0, left.width(), height, za::kRed)) << "the frame was left on the page";
    // The erased frame wipes its own lines; inside the rows the text is the page's.
    for (uint32_t row = 0; row < kRows; ++row)
        EXPECT_TRUE(za::sameBand(left, rowTop(row) + 2, repainted, rowTop(row) + 2, lh - 4, 6, left.width() - 6))
            << "row " << row;
}

void HostileBook::leaveAndReopen(const HostileCase& c, const std::string& path, const std::string& bytes)
{
    // A place in the middle, then another book: the place is recorded
    // under the name and the size the book had when it was read.
    zw::dragThumbTo(int(gViewport.lineCount / 2));
    const uint32_t place = gViewport.readingOffset;
    ASSERT_GT(place, 0u);
    const std::string otherText = zb::sentenceLines(50, "Другая");
    const std::string other = openNew("другая.txt", otherText);
    ASSERT_EQ(zb::title(), "Zorvaline - другая.txt");
    zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    const zb::SavedRecord* record = zb::findRecord(saved, c.file, uint32_t(bytes.size()));
    ASSERT_NE(record, nullptr) << "the place was not recorded";
    EXPECT_EQ(record->offset, place);
    const std::vector<std::string> recent = zb::recentList();
    ASSERT_EQ(recent.size(), 2u);
    ASSERT_EQ(recent[1], path);

    zb::MessageBoxes messages;
    zb::command(IDM_RECENT_FIRST + 1);
    if (c.afterwards == Afterwards::ReopenFails) {
        zb::expectOpenError(messages.finish());
        EXPECT_EQ(zb::title(), "Zorvaline - другая.txt");
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), otherText));
        EXPECT_STREQ(gBook.currentPath, other.c_str());
        EXPECT_EQ(zb::recentList(), recent);
        zw::expectShown(0, "0%");
        return;
    }

    // Truncated: another size is another book, opened at its beginning.
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(zb::title(), std::string("Zorvaline - ") + c.file);
    EXPECT_EQ(gBook.bookFileSize, kTruncatedSize);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), c.document(bytes.substr(0, kTruncatedSize))));
    zw::expectShown(0, "0%");
    EXPECT_EQ(gViewport.readingOffset.load(), 0u);
    zw::pressKey(VK_NEXT);
    const uint32_t newPlace = gViewport.readingOffset;
    ASSERT_GT(newPlace, 0u);
    zb::openByPath(other);
    saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    record = zb::findRecord(saved, c.file, uint32_t(kTruncatedSize));
    ASSERT_NE(record, nullptr) << "no record for the shorter book";
    EXPECT_EQ(record->offset, newPlace);
    record = zb::findRecord(saved, c.file, uint32_t(bytes.size()));
    ASSERT_NE(record, nullptr) << "the record of the longer book went";
    EXPECT_EQ(record->offset, place);
}

TEST_P(HostileBook, OpensReadsToTheEndResizesAndAutoScrollsInEveryMode)
{
    const HostileCase& c = GetParam();
    const std::string bytes = c.bytes();
    zb::MessageBoxes messages;
    const std::string path = openNew(c.file, bytes);
    EXPECT_TRUE(messages.finish().empty()) << "a message at the open";
    if (c.spoil) {
        ASSERT_NO_FATAL_FAILURE(c.spoil(path));
    }
    ASSERT_NO_FATAL_FAILURE(expectOpened(c, bytes));

    {
        SCOPED_TRACE("End");
        ASSERT_NO_FATAL_FAILURE(expectEnd(c));
    }
    {
        SCOPED_TRACE("resize");
        ASSERT_NO_FATAL_FAILURE(resizeAndBack());
    }
    const struct {
        ScrollMode mode;
        const char* name;
    } modes[] = {{ScrollMode::Smooth, "Smooth"}, {ScrollMode::HalfScreen, "HalfScreen"}, {ScrollMode::Wave, "Wave"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        ASSERT_NO_FATAL_FAILURE(runToTheEnd(m.mode, c));
    }
    if (c.afterwards != Afterwards::Nothing) {
        SCOPED_TRACE("reopened");
        ASSERT_NO_FATAL_FAILURE(leaveAndReopen(c, path, bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Books, HostileBook, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
