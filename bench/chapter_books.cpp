/*
 * Builds test books in Windows-1251 together with the list of headings a chapter search should
 * find in them. generateChapterBook picks the headings of a style and alternates them with prose;
 * the heading functions choose number form, case and title, and Writer appends the bytes and
 * records each heading. All choices come from one seeded generator, so the same arguments give the
 * same book, and an added or removed draw changes everything after it.
 */
#include "bench/chapter_books.h"

#include "bench/book_generator.h"
#include "engine/codepages.h"

namespace {

// A linear congruential generator modulo 2^32. Its lowest bits repeat after short cycles, so next
// drops eight of them. The bound must not be 0, and the results stay below 2^24 whatever the
// bound.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t next(uint32_t bound)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % bound;
    }
    bool chance(uint32_t percent) { return next(100) < percent; }

private:
    uint32_t state_;
};

// The literals here are UTF-8 and the book is Windows-1251, so Russian text must pass through this
// before it is put into the file. The English words are ASCII and need no conversion.
std::string cp1251(const char* utf8)
{
    return cp1251FromUtf8(utf8);
}

// Works on Windows-1251 bytes. The Russian small letters from 0xE0 on lie 0x20 above their
// capitals, as in ASCII; ё (0xB8) and Ё (0xA8) stand apart and need their own case.
std::string upper(std::string text)
{
    for (char& c : text) {
        const uint8_t b = uint8_t(c);
        if ((b >= 'a' && b <= 'z') || b >= 0xE0)
            c = char(b - 0x20);
        else if (b == 0xB8)
            c = char(0xA8);
    }
    return text;
}

// Takes the largest value that still fits, over and over; the pairs such as IV and IX are in the
// table, so no subtraction rule is needed. 14 gives X, then IV. For 0 the result is empty.
std::string roman(uint32_t n)
{
    static const struct {
        const char* symbol;
        uint32_t value;
    } kNumerals[] = {{"M", 1000}, {"CM", 900}, {"D", 500}, {"CD", 400}, {"C", 100}, {"XC", 90}, {"L", 50},
                     {"XL", 40},  {"X", 10},   {"IX", 9},  {"V", 5},    {"IV", 4},  {"I", 1}};
    std::string out;
    for (const auto& numeral : kNumerals)
        for (; n >= numeral.value; n -= numeral.value)
            out += numeral.symbol;
    return out;
}

// The ordinals agree in gender with the heading word: feminine for Глава, Часть and Книга,
// masculine for Том. Each list has 20 entries, read at n - 1, so a caller must keep to 1 .. 20.
const char* const kFeminine[] = {"первая", "вторая", "третья", "четвёртая", "пятая", "шестая", "седьмая",
                                 "восьмая", "девятая", "десятая", "одиннадцатая", "двенадцатая",
                                 "тринадцатая", "четырнадцатая", "пятнадцатая", "шестнадцатая",
                                 "семнадцатая", "восемнадцатая", "девятнадцатая", "двадцатая"};
const char* const kMasculine[] = {"первый", "второй", "третий", "четвёртый", "пятый", "шестой", "седьмой",
                                  "восьмой", "девятый", "десятый", "одиннадцатый", "двенадцатый",
                                  "тринадцатый", "четырнадцатый", "пятнадцатый", "шестнадцатый",
                                  "семнадцатый", "восемнадцатый", "девятнадцатый", "двадцатый"};
const char* const kEnglish[] = {"One",     "Two",     "Three",     "Four",     "Five",    "Six",     "Seven",
                                "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
                                "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen", "Twenty"};
const char* const kTitles[] = {"Возвращение", "Дорога домой", "Старый дом", "Встреча", "Зима", "Письмо",
                               "На реке", "Прощание", "Утро в деревне", "Гроза", "Последний день",
                               "Незнакомец", "Ночь над городом", "Ярмарка", "Сны и явь", "Беглец"};
const char* const kEnglishTitles[] = {"The Road", "Home", "A Letter", "The River", "Winter", "Night"};

// Paragraphs that look a little like headings and are none.
const char* const kLookalikes[] = {
    "\r\n\xE2\x80\x94 Нет, \xE2\x80\x94 ответил он.\r\n\r\n",
    "\r\n    Шёл снег,\r\n    И падал лёд,\r\n    И ночь была\r\n    Темна.\r\n\r\n",
    "\r\n* * *\r\n\r\n",
    "\r\n***\r\n\r\n",
    "\r\nГлава семьи вошёл в дом\r\n\r\n",
    "\r\nТом сказал: пора\r\n\r\n",
    "\r\nКнига лежала на столе\r\n\r\n",
    "\r\nТишина.\r\n\r\n",
    "\r\nПролог к этой истории был долгим\r\n\r\n",
    "\r\n1941 год.\r\n\r\n",
    "    Часть 2 плана провалилась, и он ушёл,\r\n",
};

// The book being built and what is expected of it. expected, layouts and fileOffsets get one entry
// per heading, at the same index; prose adds to the file alone.
struct Writer {
    std::vector<uint8_t> file;
    std::vector<std::string> expected;
    std::vector<HeadingLayout> layouts;
    std::vector<size_t> fileOffsets;
    Random random;
    uint32_t proseSeed;

    void put(const std::string& bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); }

    // A heading between empty lines, or with an indented paragraph after it;
    // `second` is the line the reflow joins to it.
    void heading(const std::string& text, int level, const std::string& second = std::string())
    {
        const bool twoEmpty = random.chance(20);
        const size_t n = file.size();
        // Looks for CR LF CR LF at the end of the file, an empty line left by a lookalike or by
        // the heading before. Then no other is added, or the heading would stand after two empty
        // lines without being recorded so.
        const bool emptyLineThere = n >= 4 && file[n - 4] == 0x0D && file[n - 3] == 0x0A && file[n - 2] == 0x0D;
        put(twoEmpty ? "\r\n\r\n" : emptyLineThere ? "" : "\r\n");
        // Taken after the empty lines but before the centring spaces, so the offset is the start
        // of the heading's line and not of its first letter.
        fileOffsets.push_back(file.size());
        const bool centred = random.chance(15);
        if (centred)
            put(std::string(8 + random.next(20), ' '));
        put(text + "\r\n");
        if (!second.empty())
            put(second + "\r\n");
        // Level, space, then the heading as one line: level 2, "Глава 5" and a second line "Зима"
        // give "2 Глава 5 Зима". The centring spaces are left out.
        expected.push_back(std::to_string(level) + ' ' + text + (second.empty() ? "" : " " + second));
        indentNext = random.chance(30);
        if (!indentNext)
            put("\r\n");
        // Two lines after two empty ones take precedence over what follows the heading. A single
        // line after two empty ones is recorded only by what follows it.
        layouts.push_back(twoEmpty && !second.empty() ? HeadingLayout::TwoLinesAfterTwo
                          : indentNext                ? HeadingLayout::IndentedAfter
                                                      : HeadingLayout::EmptyLineAfter);
    }

    // Prose of about `bytes`, ending in a full stop and CR LF, with a few
    // lookalikes and capitals inside it.
    void prose(size_t bytes, bool capitalsInside)
    {
        const int chunks = 1 + int(random.next(3));
        for (int k = 0; k < chunks; ++k) {
            // A new seed for each chunk keeps the chunks from repeating one another.
            std::vector<uint8_t> text = generateRussianBook(bytes / chunks + 200, ++proseSeed);
            size_t end = text.size();
            // Goes back to the last CR LF, so that a line cut off by the size limit is dropped. If
            // there is none, the text becomes empty.
            while (end > 2 && !(text[end - 2] == 0x0D && text[end - 1] == 0x0A))
                --end;
            text.resize(end > 2 ? end - 2 : 0);
            while (!text.empty() && (text.back() == 0x0D || text.back() == 0x0A || text.back() == ' '))
                text.pop_back();
            // From here on the text holds at least the full stop, which makes the look at text[0]
            // below valid.
            if (text.empty() || text.back() != '.')
                text.push_back('.');
            // The heading before was recorded as followed by an indented paragraph, so the first
            // chunk must begin with a space.
            if (indentNext && text[0] != ' ')
                put("    ");
            indentNext = false;
            file.insert(file.end(), text.begin(), text.end());
            put("\r\n");
            if (capitalsInside && random.chance(10))
                put(cp1251("    ВХОД ВОСПРЕЩЁН.\r\n"));
            // Neither this nor the line in capitals above is added to expected: a search that
            // reports one has found a false heading.
            if (random.chance(60))
                put(cp1251(kLookalikes[random.next(sizeof kLookalikes / sizeof kLookalikes[0])]));
        }
    }

    // Set by heading and used up by the first chunk of the next prose; a heading that follows
    // directly sets it anew.
    bool indentNext = false;
};

// A heading word and its number in figures, Roman numerals or words,
// sometimes in capitals, with or without a title.
void wordHeading(Writer& w, const char* word, uint32_t n, bool masculine, int level)
{
    n = (n - 1) % 999 + 1; // a big book numbers its chapters again from 1
    std::string text = cp1251(word);
    const uint32_t how = w.random.next(3);
    // The ordinal lists end at 20, so larger numbers are written in figures, whichever form was
    // drawn.
    if (how == 0 || n > 20)
        text += ' ' + std::to_string(n);
    else if (how == 1)
        text += ' ' + roman(n);
    else
        text += ' ' + cp1251((masculine ? kMasculine : kFeminine)[n - 1]);
    // Done before the title is added, so the title keeps its small letters.
    if (w.random.chance(20))
        text = upper(text);
    const std::string title = cp1251(kTitles[w.random.next(sizeof kTitles / sizeof kTitles[0])]);
    switch (w.random.next(8)) {
    case 0:
        w.heading(text + ". " + title, level);
        break;
    case 1:
        w.heading(text + ": " + title, level);
        break;
    case 2:
        // The dash is given as its Windows-1251 byte, since the text on both sides is converted
        // already.
        w.heading(text + " \x97 " + title, level);
        break;
    // The title goes on a line of its own, and the expected heading has the two joined by a space.
    case 3:
        w.heading(text, level, title);
        break;
    case 4:
        w.heading(text + " " + title, level);
        break;
    // Cases 5 to 7: three headings in eight have no title.
    default:
        w.heading(text, level);
        break;
    }
}

void englishHeading(Writer& w, const char* word, uint32_t n, int level)
{
    std::string text = word;
    text += ' ';
    // The second draw is made only up to 20; above that the number is in figures, as kEnglish has
    // no word for it.
    text += n <= 20 && w.random.chance(50) ? kEnglish[n - 1] : std::to_string(n);
    if (w.random.chance(20))
        text = upper(text);
    if (w.random.chance(40))
        text += std::string(w.random.chance(50) ? ": " : ". ") +
                kEnglishTitles[w.random.next(sizeof kEnglishTitles / sizeof kEnglishTitles[0])];
    w.heading(text, level);
}

} // namespace

const char* chapterStyleName(ChapterStyle style)
{
    switch (style) {
    case ChapterStyle::PartsAndChapters:
        return "parts and chapters";
    case ChapterStyle::EveryWord:
        return "volumes, books, parts, chapters";
    case ChapterStyle::English:
        return "English words";
    case ChapterStyle::ChaptersAndNumbers:
        return "chapters and numbers";
    case ChapterStyle::CapitalsTitles:
        return "capitals titles";
    case ChapterStyle::NumbersAlone:
        return "numbers alone";
    }
    return "";
}

ChapterBook generateChapterBook(ChapterStyle style, size_t bytes, size_t sectionBytes, uint32_t seed)
{
    // The prose seeds start at seed x 1000 and rise by one per chunk, so neighbouring seeds share
    // no prose until a book has more than 1000 chunks.
    Writer w{{}, {}, {}, {}, Random(seed), seed * 1000};
    uint32_t volume = 0, book = 0, part = 0, chapter = 0, number = 0;
    const bool wholeBook = style == ChapterStyle::PartsAndChapters || style == ChapterStyle::English;
    if (wholeBook)
        w.heading(style == ChapterStyle::English ? "Prologue" : cp1251("Пролог"), 1);
    // The size is checked between sections only, so the book ends up somewhat longer than asked.
    while (w.file.size() < bytes) {
        switch (style) {
        case ChapterStyle::PartsAndChapters:
            // Tested before the chapter is counted, so a part opens before chapters 1, 6, 11 and
            // so on. The parts' own numbers run on.
            if (chapter % 5 == 0)
                wordHeading(w, "Часть", ++part, false, 1);
            wordHeading(w, "Глава", ++chapter, false, 2);
            break;
        case ChapterStyle::EveryWord:
            // 12, 6 and 3 divide one another, so a new volume also opens a new book and a new
            // part. Chapter 7 gets a book and a part, chapter 4 only a part.
            if (chapter % 12 == 0)
                wordHeading(w, "Том", ++volume, true, 1);
            if (chapter % 6 == 0)
                wordHeading(w, "Книга", ++book, false, 2);
            if (chapter % 3 == 0)
                wordHeading(w, "Часть", ++part, false, 3);
            wordHeading(w, "Глава", ++chapter, false, 4);
            break;
        case ChapterStyle::English:
            if (chapter % 8 == 0)
                englishHeading(w, "Book", ++book, 1);
            if (chapter % 4 == 0)
                englishHeading(w, "Part", ++part, 2);
            englishHeading(w, "Chapter", ++chapter, 3);
            break;
        case ChapterStyle::ChaptersAndNumbers:
            // Four numbered sections to a chapter: after 4 the next chapter heading comes and the
            // numbers start again from 1.
            if (number % 4 == 0) {
                wordHeading(w, "Глава", ++chapter, false, 1);
                number = 0;
            }
            ++number;
            w.heading(w.random.chance(50) ? std::to_string(number) : std::to_string(number) + ".", 2);
            break;
        case ChapterStyle::CapitalsTitles:
            w.heading(upper(cp1251(kTitles[w.random.next(sizeof kTitles / sizeof kTitles[0])])), 1);
            break;
        case ChapterStyle::NumbersAlone:
            ++number;
            // From 1000 on the number is always Roman: 1000 is written M. The short circuit also
            // skips the draw there.
            w.heading(number > 999 || w.random.chance(50) ? roman(number) : std::to_string(number), 1);
            break;
        }
        // Between a half and one and a half times sectionBytes: for 1000, from 500 to 1499 bytes
        // are asked for. sectionBytes must not be 0, as it is the bound of the draw.
        w.prose(sectionBytes / 2 + w.random.next(uint32_t(sectionBytes)), true);
    }
    if (wholeBook) {
        w.heading(style == ChapterStyle::English ? "Epilogue" : cp1251("Эпилог"), 1);
        w.prose(sectionBytes, false);
    }
    return {std::move(w.file), std::move(w.expected), std::move(w.layouts), std::move(w.fileOffsets)};
}
