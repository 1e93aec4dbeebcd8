// A book read again in another encoding when there is no room for its new
// text beside the old one: the old text goes first and the new one takes
// its room; should that fail, the book comes back as it was; should even
// that fail, the welcome text comes, and the place is on disk all along.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/app.h"
#include "base/test_hooks.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/settings.h"
#include "shell/welcome.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/document.h"
#include "view/find.h"
#include "view/viewport.h"

namespace {

enum class Outcome { NewText, OldText, Welcome };

struct RoomCase {
    const char* name;
    int failures; // texts that cannot be had once the old one is gone
    Outcome outcome;
};

class ReencodeInItsRoom : public zb::BookTest, public testing::WithParamInterface<RoomCase> {};

TEST_P(ReencodeInItsRoom, KeepsTheBookOrItsPlace)
{
    const RoomCase& c = GetParam();
    const std::string text = zb::sentenceLines(4000);
    const std::string koi8 = zb::recode(text, 1251, 20866);
    openNew("книга.txt", koi8);
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Koi8r);
    const std::string koi8Text = zb::documentText();
    zb::command(IDM_ACCEL_ENC_ANSI);
    const std::string ansiText = zb::documentText();
    ASSERT_NE(ansiText, koi8Text);
    zw::dragThumbTo(200);
    // A match on the page goes with the text it was found in.
    std::strcpy(gFind.text, "0210.");
    gFind.haveText = true;
    zb::command(IDM_ACCEL_FIND_NEXT);
    ASSERT_TRUE(gFind.haveMatch);
    const uint32_t place = gViewport.readingOffset;
    ASSERT_GT(place, 0u);

    // Every text fails while another one is held; then `failures` more.
    int failed = 0;
    const zr::FaultAt noRoom(TestHook::BookText, [&] {
        if (gDocument.bytes != nullptr)
            return true;
        return failed++ < c.failures;
    });
    zb::MessageBoxes messages;
    zb::command(IDM_ACCEL_ENC_KOI8R);
    const std::vector<zb::Message> shown = messages.finish();

    EXPECT_FALSE(gFind.haveMatch);
    const zb::SavedSettings saved = zb::readSettings();
    const zb::SavedRecord* record = zb::findRecord(saved, "книга.txt", uint32_t(koi8.size()));
    ASSERT_NE(record, nullptr) << "the place is on disk before the old text goes";
    EXPECT_EQ(record->offset, place);
    switch (c.outcome) {
    case Outcome::NewText:
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), koi8Text));
        EXPECT_TRUE(zb::encodingChecked(2));
        EXPECT_EQ(gViewport.readingOffset.load(), place);
        break;
    case Outcome::OldText:
        zb::expectOpenError(shown);
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), ansiText));
        EXPECT_TRUE(zb::encodingChecked(0));
        EXPECT_EQ(gBook.currentEncoding, TextEncoding::Ansi);
        EXPECT_EQ(gViewport.readingOffset.load(), place);
        EXPECT_EQ(zb::title(), "Zorvaline - книга.txt");
        break;
    case Outcome::Welcome:
        zb::expectOpenError(shown);
        EXPECT_FALSE(gBook.bookLoaded);
        EXPECT_EQ(zb::title(), "Zorvaline - Без имени");
        EXPECT_TRUE(zb::encodingChecked(0));
        break;
    }
    // The reader goes on reading the book it kept.
    if (c.outcome != Outcome::Welcome) {
        const uint32_t top = gViewport.topLine;
        zw::pressKey(VK_NEXT);
        EXPECT_GT(gViewport.topLine.load(), top);
    }
}

INSTANTIATE_TEST_SUITE_P(Books, ReencodeInItsRoom,
                         testing::Values(RoomCase{"TheNewTextTakesTheOldOnesRoom", 0, Outcome::NewText},
                                         RoomCase{"TheOldTextComesBack", 1, Outcome::OldText},
                                         RoomCase{"TheWelcomeTextComes", 2, Outcome::Welcome}),
                         [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

// The welcome text after a re-encode that could get no text at all: it is
// no book, whatever book it replaced.
class WelcomeAfterAFailedReencode : public zb::BookTest {
protected:
    // Opens a book, reads to its middle and re-encodes it with every text
    // failing; the place the book was at.
    uint32_t fallToTheWelcomeText()
    {
        openNew("книга.txt", zb::recode(zb::sentenceLines(4000), 1251, 20866));
        zw::dragThumbTo(200);
        const uint32_t place = gViewport.readingOffset;
        EXPECT_GT(place, 0u);
        const zr::FaultAt noRoom(TestHook::BookText, [] { return true; });
        zb::MessageBoxes messages;
        zb::command(IDM_ACCEL_ENC_ANSI);
        zb::expectOpenError(messages.finish());
        return place;
    }
    uint32_t bookSize() const { return 4000 * zb::kSentenceLineBytes; }
};

TEST_F(WelcomeAfterAFailedReencode, ReencodesNothingAndKeepsThePlaceSavedBefore)
{
    const uint32_t place = fallToTheWelcomeText();
    const std::string welcome(AboutText, kAboutTextLength);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), welcome));
    EXPECT_FALSE(gBook.bookLoaded);
    EXPECT_STREQ(gBook.currentPath, "");
    EXPECT_STREQ(gBook.currentFileName, "");
    EXPECT_EQ(gBook.bookFileSize, 0u);

    for (WORD command : {WORD(IDM_ACCEL_ENC_KOI8R), WORD(IDM_ENC_ANSI)}) {
        SCOPED_TRACE(command);
        zb::MessageBoxes messages;
        zb::command(command);
        zb::expectOpenError(messages.finish());
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), welcome));
        EXPECT_EQ(gViewport.readingOffset.load(), 0u);
        EXPECT_EQ(zb::title(), "Zorvaline - Без имени");
        EXPECT_TRUE(zb::encodingChecked(0));
    }

    // A save, as at exit, leaves the place that was saved before the old
    // text went.
    std::strcpy(gBook.previousFileName, gBook.currentFileName);
    saveSettings();
    const zb::SavedSettings saved = zb::readSettings();
    const zb::SavedRecord* record = zb::findRecord(saved, "книга.txt", bookSize());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->offset, place);
}

TEST_F(WelcomeAfterAFailedReencode, WithoutMemoryEvenForTheWelcomeTextTheLayoutFitsTheTextOnScreen)
{
    const zr::FaultAt noWelcome(TestHook::WelcomeText, [] { return true; });
    fallToTheWelcomeText();
    EXPECT_GT(zr::passes(TestHook::WelcomeText), 0u);
    ASSERT_NE(gLineTable.cells, nullptr);
    const uint32_t lines = lineCount(gLineTable);
    ASSERT_GT(lines, 0u);
    EXPECT_EQ(gViewport.lineCount.load(), lines);
    for (uint32_t line = 0; line < lines; ++line)
        ASSERT_LE(lineStart(gLineTable, line), gDocument.length) << "line " << line;
    EXPECT_LT(gViewport.topLine.load(), lines);
    EXPECT_FALSE(gBook.bookLoaded);
    EXPECT_STREQ(gBook.currentFileName, "");
    EXPECT_EQ(zb::title(), "Zorvaline - Без имени");

    // The page paints and moves over what is there.
    UpdateWindow(gApp.view);
    zw::pressKey(VK_NEXT);
    zw::pressKey(VK_END);
    zw::pump();
    EXPECT_LT(gViewport.topLine.load(), lines);
}

} // namespace
