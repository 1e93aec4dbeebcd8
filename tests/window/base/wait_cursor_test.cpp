// The wait cursor while a book that takes more than a moment is opened or
// read again in another encoding, and the cursor before it afterwards.
#include <gtest/gtest.h>

#include <string>

#include "base/wait_cursor.h"
#include "shell/book.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"

namespace {

struct CursorCase {
    const char* name;
    uint32_t bytes;
    bool reencode;
    bool wait;
};

class WaitCursorTest : public zb::BookTest, public testing::WithParamInterface<CursorCase> {};

TEST_P(WaitCursorTest, ShowsWhileTheBookIsReadThenPutsTheOldOneBack)
{
    const CursorCase& c = GetParam();
    const std::string lines = zb::sentenceLines(1000);
    std::string book;
    while (book.size() < c.bytes)
        book += lines;
    book.resize(c.bytes);
    const std::string path = folder_.path("книга.txt");
    zb::writeFile(path, book);
    if (c.reencode) {
        ASSERT_TRUE(openBookAt(path.c_str()));
    }
    const HCURSOR before = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(before);
    HCURSOR during = nullptr;
    int looks = 0;
    {
        // The layout runs after the import: a look there sees the cursor of both.
        const zr::FaultAt look(TestHook::BookLayout, [&] {
            during = GetCursor();
            ++looks;
            return false;
        });
        // Called as the commands call them, so no message between sets the cursor.
        if (c.reencode) {
            reencodeBook(TextEncoding::Koi8r);
        } else {
            ASSERT_TRUE(openBookAt(path.c_str()));
        }
    }
    const HCURSOR after = GetCursor();
    ASSERT_EQ(looks, 1);
    EXPECT_EQ(during, c.wait ? LoadCursorA(nullptr, IDC_WAIT) : before);
    EXPECT_EQ(after, before);
    EXPECT_EQ(zb::title(), "Zorvaline - книга.txt");
    zw::pump();
}

INSTANTIATE_TEST_SUITE_P(
    Books, WaitCursorTest,
    testing::Values(CursorCase{"OpenASmallBook", kWaitCursorBytes - 1, false, false},
                    CursorCase{"OpenABigBook", kWaitCursorBytes, false, true},
                    CursorCase{"ReencodeASmallBook", kWaitCursorBytes - 1, true, false},
                    CursorCase{"ReencodeABigBook", kWaitCursorBytes, true, true}),
    [](const testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

} // namespace
