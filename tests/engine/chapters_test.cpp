/*
 * Checks findChapters against books written out in the tests. A fixture is UTF-8 text that gets
 * its filler, becomes the bytes of a Windows-1251 file, goes through importText and is then
 * searched; the headings found are turned back into "LEVEL TITLE" lines in UTF-8 to be compared.
 * The block-edge test leaves the import out and searches bytes it lays out itself, so that line
 * ends stay exactly as written. The last tests share the global gParallel, which decides how the
 * search is split, and compare a split search with one on a single thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "engine/chapters.h"
#include "engine/codepages.h"
#include "engine/document_text.h"
#include "tests/support/threads.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A line "~N" of a fixture stands for N indented paragraphs of prose.
std::string withFiller(const std::string& book)
{
    std::string out;
    size_t at = 0;
    while (at < book.size()) {
        size_t end = book.find('\n', at);
        if (end == std::string::npos)
            end = book.size();
        const std::string line = book.substr(at, end - at);
        // A "~" alone on its line is kept as text. Once something follows it, std::stoi reads the
        // rest and throws if it does not start with a number, so no fixture line may begin with
        // "~" for another reason.
        if (line.size() > 1 && line[0] == '~') {
            // Each round adds two lines that the import joins into one paragraph, so N is also
            // what the filler adds to the count of non-empty paragraphs: "~49" twice and two
            // titles make 100. The filler ends its own lines, so the line end of "~N" is dropped.
            for (int k = std::stoi(line.substr(1)); k > 0; --k)
                out += "    Абзац, в котором ничего особенного не происходит\nи который тянется на две строки.\n";
        } else {
            out += line;
            // A last line without a line end stays without one, so a fixture can end in the middle
            // of a line, as the book "Глава 1" does.
            if (end < book.size())
                out += '\n';
        }
        at = end + 1;
    }
    return out;
}

// The book as its file would hold it: Windows-1251, every line ended by CR LF.
Bytes bookFile(const std::string& utf8)
{
    const std::string text = withFiller(utf8);
    Bytes out;
    for (size_t k = 0; k < text.size();) {
        const uint8_t b = uint8_t(text[k]);
        uint32_t cp = b;
        // The lead byte tells how many continuation bytes follow: none for ASCII, otherwise one to
        // three. The text has to be well-formed UTF-8, because the loop below takes that many
        // bytes unchecked.
        size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // Strips the length bits from the lead byte; each later byte then adds six bits. "Г" is D0
        // 93: one extra byte, D0 & 1F = 10, then 10 << 6 | 13 = 413 (all hexadecimal), which is
        // U+0413.
        if (extra)
            cp = b & (0x3F >> extra);
        for (size_t j = 1; j <= extra; ++j)
            cp = cp << 6 | (uint8_t(text[k + j]) & 0x3F);
        k += extra + 1;
        if (cp == '\n') {
            out.push_back(0x0D);
            out.push_back(0x0A);
        } else {
            out.push_back(cp1251ByteOf(cp));
        }
    }
    return out;
}

// The way back from bookFile: bytes below 0x80 are ASCII and stand for themselves, the others are
// looked up at their value less 0x80. It lets failures and expected titles be read as UTF-8.
std::string utf8Of(const uint8_t* bytes, uint32_t length)
{
    std::string out;
    for (uint32_t k = 0; k < length; ++k) {
        appendUtf8(out, bytes[k] < 0x80 ? bytes[k] : kCp1251Upper[bytes[k] - 0x80]);
    }
    return out;
}

// Keeps an imported text for one scope and releases it at the end. Headings hold only offsets into
// that text, so titles have to be read while this object lives. The tests pass the file's bytes as
// a temporary that is gone after construction, and so rely on the text not pointing into them.
struct Imported {
    explicit Imported(const Bytes& file) : result(importText(file.data(), uint32_t(file.size()))) {}
    ~Imported() { releaseDocumentText(result.text); }
    const DocumentText& text() const { return result.text; }
    ImportResult result;
};

// The headings of a book as "LEVEL TITLE", each checked to begin its
// paragraph and to be that paragraph without its spaces.
std::vector<std::string> headingsOf(const std::string& book)
{
    const Imported imported(bookFile(book));
    const DocumentText& text = imported.text();
    const ChapterList list = findChapters(text.bytes, text.length);
    // A search that was stopped also gives an empty list, so without this check it would pass for
    // a book without headings.
    EXPECT_TRUE(list.complete);
    std::vector<std::string> lines;
    for (const Heading& h : list.headings) {
        // The offset is that of the paragraph's first byte, leading spaces included, so what
        // precedes it is either nothing or a CR LF. The test for zero comes first and keeps the
        // two reads from going before the text.
        EXPECT_TRUE(h.offset == 0 || (text.bytes[h.offset - 2] == 0x0D && text.bytes[h.offset - 1] == 0x0A));
        for (uint32_t k = h.offset; k < h.titleStart; ++k)
            EXPECT_EQ(text.bytes[k], 0x20);
        const uint32_t end = h.titleStart + h.titleLength;
        // The byte after a title can be read because a heading with nothing after it is not
        // reported. It is a space where the paragraph has trailing ones, as in "  Глава 12 - Ночь
        // ", whose title must end at "Ночь".
        EXPECT_TRUE(text.bytes[end] == 0x0D || text.bytes[end] == 0x20);
        EXPECT_NE(text.bytes[end - 1], 0x20);
        // The title is taken through headingTitle and not straight from the bytes, because a
        // heading kept on two lines has a CR LF inside it, which comes out as one space.
        const std::string title = headingTitle(text.bytes, h);
        lines.push_back(std::to_string(h.level) + ' ' +
                        utf8Of(reinterpret_cast<const uint8_t*>(title.data()), uint32_t(title.size())));
    }
    return lines;
}

// One book and all its headings in text order; an empty list means that none may be found. The
// name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct BookCase {
    const char* name;
    const char* book;
    std::vector<std::string> headings;
};

// Levels count only the kinds of heading a book has. With Том, Книга, Часть and Глава present they
// are 1, 2, 3 and 4; with chapters alone Глава is 1. A number on its own ranks below chapters and
// a title in capitals below numbers, so a book with all three gives 1, 2 and 3, while Пролог and
// its like stay at 1. Empty lines, indents and trailing spaces inside the raw strings are part of
// the cases: reformatting them changes what is tested.
const BookCase kBooks[] = {
    {"ChaptersAloneAreLevelOne",
     R"(Глава 1

    Утро выдалось тихим. Мы вышли из дома рано, пока соседи ещё спали,
и пошли к реке.

Глава 2. Встреча

    У реки нас ждал старик с удочкой. Он молча кивнул и снова
уставился на поплавок.

ГЛАВА III: ДОРОГА

    Дорога шла через лес, и к полудню мы устали.

глава четвёртая
    К вечеру мы добрались до деревни, где нас накормили горячим супом и
уложили спать на сеновале.

  Глава 12 - Ночь  

    Ночью шёл дождь.

Глава двадцать первая — Конец

    Наутро всё кончилось.
)",
     {"1 Глава 1", "1 Глава 2. Встреча", "1 ГЛАВА III: ДОРОГА", "1 глава четвёртая", "1 Глава 12 - Ночь",
      "1 Глава двадцать первая — Конец"}},

    {"PartsAboveChaptersAndTwoLineHeadingsJoined",
     R"(ЧАСТЬ ПЕРВАЯ

Глава 1
Дом у реки

    Дом стоял на самом берегу.

Глава 2

    Зимой река замерзала.

Часть вторая. Город

Глава 3 Возвращение

    Город встретил нас шумом.

Часть третья
Глава 4

    Конец.
)",
     {"1 ЧАСТЬ ПЕРВАЯ", "2 Глава 1 Дом у реки", "2 Глава 2", "1 Часть вторая. Город", "2 Глава 3 Возвращение",
      "1 Часть третья Глава 4"}},

    {"EveryHeadingWordTakesItsRank",
     R"(Том 1

Книга первая

Часть 1

Глава 1

    Всё началось в тот год, когда отец купил лодку.

Book Two

Part 3

Chapter 4: The Road

    It was a long way.

CHAPTER FIVE

    And then it rained.

Часть пятнадцатая

Глава седьмая

    Конец.
)",
     {"1 Том 1", "2 Книга первая", "3 Часть 1", "4 Глава 1", "2 Book Two", "3 Part 3", "4 Chapter 4: The Road",
      "4 CHAPTER FIVE", "3 Часть пятнадцатая", "4 Глава седьмая"}},

    {"WholeBookWordsAreLevelOne",
     R"(Предисловие

    Эта книга написана давно.

Вступление

Введение

Пролог. Ночь

    Ночь была тёмной.

Часть 1

Глава 1

    Утром всё изменилось.

Интерлюдия

Глава 2

    Снова утро.

Эпилог

ЗАКЛЮЧЕНИЕ

Послесловие: от автора

    Спасибо.
)",
     {"1 Предисловие", "1 Вступление", "1 Введение", "1 Пролог. Ночь", "1 Часть 1", "2 Глава 1", "1 Интерлюдия",
      "2 Глава 2", "1 Эпилог", "1 ЗАКЛЮЧЕНИЕ", "1 Послесловие: от автора"}},

    {"EnglishWholeBookWords",
     R"(Prologue

    The house was quiet.

Part One

Chapter 1

    Morning came.

Chapter 2. Rain

    It rained.

EPILOGUE - Later

    Years passed.
)",
     {"1 Prologue", "1 Part One", "2 Chapter 1", "2 Chapter 2. Rain", "1 EPILOGUE - Later"}},

    {"NumbersAloneBelowChapters",
     R"(Глава 1

1

    Первая часть главы.

2.

    Вторая часть главы.

Глава 2

IV

    Четвёртая часть второй главы, почему-то без первых трёх.

XII.
    Двенадцатая часть, и сразу за номером длинный абзац с отступом.

MMM

IV. Название

    Номер с названием не номер.
)",
     {"1 Глава 1", "2 1", "2 2.", "1 Глава 2", "2 IV", "2 XII.", "2 MMM"}},

    {"NumbersAloneAreLevelOneOnTheirOwn",
     R"(I

    Было холодно.

II

    Стало теплее.

999

    Конец.
)",
     {"1 I", "1 II", "1 999"}},

    {"RareCapitalsAreTitles",
     R"(НЕОЖИДАННАЯ ВСТРЕЧА

~60

ДОРОГА ДОМОЙ (1941)

~60
)",
     {"1 НЕОЖИДАННАЯ ВСТРЕЧА", "1 ДОРОГА ДОМОЙ (1941)"}},

    {"CapitalsTitlesRankBelowChapters",
     R"(Глава 1

ПЕРВЫЙ СНЕГ

~50

Глава 2

ОТТЕПЕЛЬ

~50
)",
     {"1 Глава 1", "2 ПЕРВЫЙ СНЕГ", "1 Глава 2", "2 ОТТЕПЕЛЬ"}},

    // 2 capitals paragraphs in 100 non-empty ones: exactly 1 in 50.
    {"CapitalsAtOneInFiftyCount",
     R"(ПЕРВЫЙ СНЕГ

~49

ВТОРОЙ СНЕГ

~49
)",
     {"1 ПЕРВЫЙ СНЕГ", "1 ВТОРОЙ СНЕГ"}},

    // 2 in 98.
    {"CapitalsMoreCommonAreNotTitles",
     R"(ПЕРВЫЙ СНЕГ

~48

ВТОРОЙ СНЕГ

~48
)",
     {}},

    // 2 in 100 with "ЧАСТЬ ПЕРВАЯ", which is of the Часть kind and does not count.
    {"CapitalsStartingWithAHeadingWordDoNotCount",
     R"(ЧАСТЬ ПЕРВАЯ

ПЕРВЫЙ СНЕГ

~48

ВТОРОЙ СНЕГ

~49
)",
     {"1 ЧАСТЬ ПЕРВАЯ", "2 ПЕРВЫЙ СНЕГ", "2 ВТОРОЙ СНЕГ"}},

    // 3 in 63: capitals count wherever they stand, not only in a heading's place.
    {"CapitalsInsideTheProseCountToo",
     R"(ПЕРВЫЙ СНЕГ

~40
    СТОЙ, КТО ИДЁТ?
~10
    ТИШИНА!
~10
)",
     {}},

    // Right under a heading, one short paragraph of prose; verse is a run
    // of three short lines, the heading's among them.
    {"AShortParagraphRightUnderAHeading",
     R"(Глава 1
    Утро.
Потом мы долго шли вдоль реки, и солнце светило нам в спину всю дорогу.

Глава 2. Ночь
    Стемнело рано.

    Ночью никто не спал, все сидели у костра и слушали, как шумит ветер.

Пролог
    Коротко.

XIV
    Тоже коротко.
Но следом идёт длинный абзац без отступа, и он ничего не меняет в деле.

ДАЛЬНЯЯ ДОРОГА
    Дорога шла лесом.

~50

V
    Мы шли по полю ночью,
    И пели песни у костра.

Глава 3
    Шёл снег
    И падал лёд
)",
     {"1 Глава 1", "1 Глава 2. Ночь", "1 Пролог", "2 XIV", "3 ДАЛЬНЯЯ ДОРОГА"}},

    // After two empty lines the reflow keeps a heading's second line apart.
    {"TwoLineHeadingsAfterTwoEmptyLines",
     R"(Начало.


Глава 1
Дом у реки

    Дом стоял на самом берегу.


ГЛАВА 2
ЗИМА
    Зимой река замерзала, и мы ходили по льду на тот берег за дровами.


Глава 3
Возвращение домой после долгой дороги через леса, горы, широкие реки и болота

    Длинный заголовок не заголовок.


Глава 4
Он вошёл,

    Запятая в конце.


Глава 5
Короткая строка
    Ещё одна
    И ещё одна

    Стихи.


Пролог
Ночь

    Слово целой книги с названием без разделителя не заголовок.


Глава шестая
Конец
)",
     {"1 Глава 1 Дом у реки", "1 ГЛАВА 2 ЗИМА"}},

    {"NotHeadings",
     R"(Глава 1

    Начало, чтобы было с чем сравнить.
~60

— ТИШИНА ВОКРУГ

- Пролог

IV
    Мы шли по полю ночью,
    И пели песни у костра.

* * *

***

---

    Он закрыл книгу.
Глава 5

    Дальше.

Глава 6. Очень длинное название главы, которое никак не может быть заголовком и тянется

Глава семьи вошёл.

Пролог начался с дождя

Глава 8:

Глава 9,

Пролог —

Эпилог…

Эпилог...

Глава 10.
Он вошёл в дом и сел.

IV. Название

1000

0

iv

Глава 1000

Глава 0

Глава MMMI

Глава IIII

Глава iv

НЕТ

Глава.

Главная улица

Глава 11
)",
     {"1 Глава 1"}},
};

// GoogleTest finds this by its name and argument types and prints the row's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const BookCase& row, std::ostream* out) { *out << row.name; }

class ChapterBooks : public testing::TestWithParam<BookCase> {};

TEST_P(ChapterBooks, FindsTheHeadingsWithTheirLevels)
{
    // Comparing whole vectors checks the number, order, level and title of the headings at once,
    // so a heading too many fails as surely as a missing one.
    EXPECT_EQ(headingsOf(GetParam().book), GetParam().headings);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ChapterBooks, testing::ValuesIn(kBooks),
                         [](const testing::TestParamInfo<BookCase>& info) { return std::string(info.param.name); });

TEST(Chapters, OffsetsCountLeadingSpacesAndTheTextStart)
{
    // The text starts with an empty paragraph; the heading's own leading
    // spaces stay in its paragraph.
    const Imported imported(bookFile("\n   Пролог\n\nТекст.\n\n  Глава 1\n\nТекст.\n"));
    const DocumentText& text = imported.text();
    const ChapterList list = findChapters(text.bytes, text.length);
    // An assertion that ends the test, since the lines below index both entries.
    ASSERT_EQ(list.headings.size(), 2u);
    // The empty paragraph's CR LF takes bytes 0 and 1, the three spaces 2 to 4, and the six
    // letters, one byte each in Windows-1251, 5 to 10.
    EXPECT_EQ(list.headings[0].offset, 2u);
    EXPECT_EQ(list.headings[0].titleStart, 5u);
    EXPECT_EQ(list.headings[0].titleLength, 6u);
    EXPECT_EQ(list.headings[0].kind, HeadingKind::WholeBook);
    // After "Пролог" come its CR LF (11, 12), an empty paragraph (13, 14), "Текст." (15 to 20)
    // with its CR LF (21, 22) and another empty paragraph (23, 24). The heading's two spaces are
    // 25 and 26.
    EXPECT_EQ(list.headings[1].offset, 25u);
    EXPECT_EQ(list.headings[1].titleStart, 27u);
    EXPECT_EQ(list.headings[1].titleLength, 7u);
    EXPECT_EQ(list.headings[1].kind, HeadingKind::Chapter);
}

// The text is read in blocks: wherever their edges fall, on a lone CR, a
// CR LF or a heading, the same headings are found.
TEST(Chapters, SameHeadingsWhereverTheBlocksFall)
{
    // The prose separates the headings by far more than a few lines, and each of its sentences
    // holds a CR without LF, which does not end a paragraph as CR LF does.
    std::string prose;
    while (prose.size() < 5000)
        prose += "    Длинный абзац прозы, в котором есть\rодинокий CR и ничего больше не случается.\r\n";
    // Converted directly, without importText, whose reflow could join or move the lines. The text
    // also has a CR right before a CR LF and a lone CR as its last byte.
    const std::string book = cp1251FromUtf8(("Глава 1\r\n\r\n" + prose +
                                             "Слово\r\r\n\r\nГлава 2\r\nДом\r\n    Коротко.\r\n" + prose +
                                             "\r\n\r\n\r\nГЛАВА 3\r\nЗИМА\r\n\r\n" + prose +
                                             "\r\nIV\r\n    Шёл снег,\r\n    И лёд.\r\n\r\nЭпилог\r\n\r\nКонец.\r")
                                                .c_str());
    // The headings are returned by value and hold offsets, not pointers, so the text passed in may
    // be a temporary, as it is in the loop below.
    const auto headings = [](const std::string& text) {
        return findChapters(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())).headings;
    };
    const std::vector<Heading> alone = headings(book);
    // Three chapters and "Эпилог". The "IV" is not among them: with the two short lines under it,
    // it makes a run of three and is taken as verse.
    ASSERT_EQ(alone.size(), 4u);
    EXPECT_EQ(alone[0].offset, 0u);
    EXPECT_EQ(headingTitle(reinterpret_cast<const uint8_t*>(book.data()), alone[1]), cp1251FromUtf8("Глава 2 Дом"));
    EXPECT_EQ(headingTitle(reinterpret_cast<const uint8_t*>(book.data()), alone[2]), cp1251FromUtf8("ГЛАВА 3 ЗИМА"));
    EXPECT_EQ(alone[3].kind, HeadingKind::WholeBook);
    // The text put in front is shift + 6 bytes long, from 6 to 145, and grows by one each round.
    // These 140 consecutive positions put every byte of the book at each possible place in a block
    // of up to 140 bytes.
    for (uint32_t shift = 0; shift < 140; ++shift) {
        // The empty line at the end keeps "Глава 1" at the start of a paragraph of its own;
        // without it the heading would run on from the prefix.
        const std::string before = std::string(shift + 1, 'a') + ".\r\n\r\n";
        const std::vector<Heading> moved = headings(before + book);
        ASSERT_EQ(moved.size(), alone.size()) << "shift " << shift;
        for (size_t k = 0; k < alone.size(); ++k) {
            // Offsets must move by exactly the length of the prefix, while the title's length and
            // level stay as they were.
            EXPECT_EQ(moved[k].offset, alone[k].offset + before.size()) << "shift " << shift;
            EXPECT_EQ(moved[k].titleLength, alone[k].titleLength) << "shift " << shift;
            EXPECT_EQ(moved[k].level, alone[k].level) << "shift " << shift;
        }
    }
}

TEST(Chapters, EmptyAndHeadinglessTextsHaveNone)
{
    // The empty book reaches importText with size zero and a data pointer that may be null. "Глава
    // 1" looks like a heading, but no text follows it, so it does not count.
    for (const char* book : {"", "\n", "\n\n\n", "Просто текст.\nИ ещё.", "Глава 1"}) {
        const Imported imported(bookFile(book));
        const ChapterList list = findChapters(imported.text().bytes, imported.text().length);
        EXPECT_TRUE(list.complete) << book;
        EXPECT_TRUE(list.headings.empty()) << book;
    }
}

// A random book of prose, headings, verse, dialogue and empty lines.
std::string randomBook(std::mt19937& random, int paragraphs)
{
    // The repeated empty lines make a break more likely, and many headings need one before them.
    // Other pieces only resemble headings or are short enough to form verse, so that neighbours
    // decide the outcome.
    static const char* const kPieces[] = {
        "Глава 1\n", "ГЛАВА ВТОРАЯ\n", "Часть 3. Дом\n", "Том I\n", "Книга первая\n", "12\n", "XIV.\n",
        "Пролог\n", "ЭПИЛОГ: потом\n", "ТИХАЯ НОЧЬ\n", "Глава семьи вошёл.\n", "— Да, — сказал он.\n",
        "* * *\n", "Шёл снег\n", "    И падал лёд\n", "    Он долго шёл по дороге, и дорога всё не кончалась и не кончалась.\n",
        "Он сел\nи закурил.\n", "\n", "\n", "\n", "  \n", "Глава 5\nВозвращение\n", "ТИШИНА!\n",
    };
    std::string book;
    for (int k = 0; k < paragraphs; ++k)
        book += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
    return book;
}

bool sameHeadings(const ChapterList& a, const ChapterList& b)
{
    // Equal sizes are settled first, which keeps the index below within both lists.
    if (a.headings.size() != b.headings.size() || a.complete != b.complete)
        return false;
    for (size_t k = 0; k < a.headings.size(); ++k) {
        const Heading& x = a.headings[k];
        const Heading& y = b.headings[k];
        if (x.offset != y.offset || x.titleStart != y.titleStart || x.titleLength != y.titleLength ||
            x.kind != y.kind || x.level != y.level)
            return false;
    }
    return true;
}

class ChaptersInPieces : public EachThreadCount {};

TEST_P(ChaptersInPieces, GiveWhatOneThreadGives)
{
    // Seeded with the thread count: each count gets its own books, and the same ones on every run,
    // so a failing round can be repeated.
    std::mt19937 random(GetParam());
    size_t found = 0;
    for (int round = 0; round < 60; ++round) {
        const Imported imported(bookFile(randomBook(random, 1 + int(random() % 300))));
        const DocumentText& text = imported.text();
        // One thread, whatever the test's count; then the count's pieces.
        const ParallelSettings pieces = gParallel;
        // gParallel is global, so the test's setting is saved above and put back before the second
        // search. Left at one thread, the two searches would be the same and the comparison would
        // show nothing.
        gParallel = {1, 0};
        const ChapterList alone = findChapters(text.bytes, text.length);
        gParallel = pieces;
        const ChapterList split = findChapters(text.bytes, text.length);
        ASSERT_TRUE(sameHeadings(alone, split)) << "round " << round;
        found += alone.headings.size();
    }
    // Guards against a test that compares empty lists: the 60 books together must have given more
    // than 100 headings.
    EXPECT_GT(found, 100u);
}

// Covers every TEST_P of this fixture, the one below included.
INSTANTIATE_TEST_SUITE_P(Threads, ChaptersInPieces, eachThreadCount(), threadsName);

TEST_P(ChaptersInPieces, StopWhenCancelled)
{
    std::mt19937 random(7);
    const Imported imported(bookFile(randomBook(random, 5000)));
    const DocumentText& text = imported.text();
    std::atomic<bool> cancel{false};
    // With the flag present but not set, the search must run to its end, which also shows that
    // this book has headings to lose.
    const ChapterList whole = findChapters(text.bytes, text.length, &cancel);
    EXPECT_TRUE(whole.complete);
    EXPECT_FALSE(whole.headings.empty());
    // Set before the search starts, so the result does not depend on timing. A stopped search must
    // give no headings at all, not those found so far, and say so through complete.
    cancel = true;
    const ChapterList stopped = findChapters(text.bytes, text.length, &cancel);
    EXPECT_FALSE(stopped.complete);
    EXPECT_TRUE(stopped.headings.empty());
}

} // namespace
