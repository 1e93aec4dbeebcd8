#include "engine/chapters.h"

#if defined(__SSE2__)
#define ZORVA_CHAPTERS_SSE2
#define ZORVA_SSE2_CODE
#include <emmintrin.h>
#elif defined(__i386__) && defined(__GNUC__)
// A 32-bit build also runs on processors without SSE2: the marking of the
// CRs is compiled for it and taken when the processor has it.
#define ZORVA_CHAPTERS_SSE2
#define ZORVA_SSE2_CODE __attribute__((target("sse2")))
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/codepages.h"
#include "engine/parallel.h"
#include "engine/search.h"

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kEnDash = 0x96;
constexpr uint8_t kEmDash = 0x97;
constexpr uint8_t kEllipsis = 0x85;

// A paragraph this short followed at once by another as short is a line of verse.
constexpr uint32_t kPoemLine = 60;
// Capitals titles count only where capitals paragraphs are at most 1 in this many.
constexpr uint64_t kCapitalsRarity = 50;
constexpr uint32_t kMinCapitalsLetters = 4;

enum LetterClass : uint8_t { kNoLetter, kCapital, kSmall };

// Latin and Cyrillic letters of Windows-1251, Ukrainian, Belarusian and
// Serbian ones included.
struct LetterTable {
    uint8_t cls[256] = {};
    LetterTable()
    {
        for (int b = 'A'; b <= 'Z'; ++b)
            cls[b] = kCapital, cls[b + 0x20] = kSmall;
        for (int b = 0xC0; b <= 0xDF; ++b)
            cls[b] = kCapital, cls[b + 0x20] = kSmall;
        for (uint8_t b : {0x80, 0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0xA1, 0xA3, 0xA5, 0xA8, 0xAA, 0xAF, 0xB2, 0xBD})
            cls[b] = kCapital;
        for (uint8_t b : {0x83, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xA2, 0xB3, 0xB4, 0xB8, 0xBA, 0xBC, 0xBE, 0xBF})
            cls[b] = kSmall;
    }
};

const LetterTable kLetters;

bool isLetter(uint8_t b) { return kLetters.cls[b] != kNoLetter; }

std::string cp1251Folded(const char* utf8)
{
    std::string out = cp1251FromUtf8(utf8);
    for (char& c : out)
        c = char(kFoldTable[uint8_t(c)]);
    return out;
}

struct WordTables {
    struct Word {
        std::string folded;
        HeadingKind kind;
    };
    std::vector<Word> headingWords;
    std::vector<std::string> wholeBookWords;
    std::vector<std::string> numberWords;   // a number alone in words
    std::vector<std::string> unitOrdinals;  // первый to девятый, after "двадцать"
    std::string twenty;

    WordTables()
    {
        const struct {
            const char* word;
            HeadingKind kind;
        } heading[] = {
            {"том", HeadingKind::Volume},    {"книга", HeadingKind::Book}, {"book", HeadingKind::Book},
            {"часть", HeadingKind::Part},    {"part", HeadingKind::Part},  {"глава", HeadingKind::Chapter},
            {"chapter", HeadingKind::Chapter},
        };
        for (const auto& w : heading)
            headingWords.push_back({cp1251Folded(w.word), w.kind});
        for (const char* w : {"пролог", "эпилог", "предисловие", "послесловие", "вступление", "введение",
                              "заключение", "интерлюдия", "prologue", "epilogue"})
            wholeBookWords.push_back(cp1251Folded(w));
        // Each ordinal in its three genders: the stem and the masculine ending.
        const struct {
            const char* stem;
            const char* masculine;
        } ordinals[] = {
            {"перв", "ый"},       {"втор", "ой"},         {"трет", "ий"},        {"четверт", "ый"},
            {"пят", "ый"},        {"шест", "ой"},         {"седьм", "ой"},       {"восьм", "ой"},
            {"девят", "ый"},      {"десят", "ый"},        {"одиннадцат", "ый"},  {"двенадцат", "ый"},
            {"тринадцат", "ый"},  {"четырнадцат", "ый"},  {"пятнадцат", "ый"},   {"шестнадцат", "ый"},
            {"семнадцат", "ый"},  {"восемнадцат", "ый"},  {"девятнадцат", "ый"}, {"двадцат", "ый"},
            {"тридцат", "ый"},
        };
        for (size_t k = 0; k < sizeof ordinals / sizeof ordinals[0]; ++k) {
            const std::string stem = ordinals[k].stem;
            const bool third = stem == "трет";
            for (const char* ending : {ordinals[k].masculine, third ? "ья" : "ая", third ? "ье" : "ое"}) {
                numberWords.push_back(cp1251Folded((stem + ending).c_str()));
                if (k < 9)
                    unitOrdinals.push_back(numberWords.back());
            }
        }
        for (const char* w : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
                              "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen",
                              "nineteen", "twenty"})
            numberWords.push_back(w);
        twenty = cp1251Folded("двадцать");
    }
};

const WordTables& words()
{
    static const WordTables tables;
    return tables;
}

const uint8_t* skipSpaces(const uint8_t* p, const uint8_t* end)
{
    while (p < end && *p == kSpace)
        ++p;
    return p;
}

const uint8_t* letterRunEnd(const uint8_t* p, const uint8_t* end)
{
    while (p < end && isLetter(*p))
        ++p;
    return p;
}

bool sameFolded(const uint8_t* p, const uint8_t* end, const std::string& word)
{
    if (size_t(end - p) != word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (kFoldTable[p[k]] != uint8_t(word[k]))
            return false;
    return true;
}

bool inList(const uint8_t* p, const uint8_t* end, const std::vector<std::string>& list)
{
    for (const std::string& word : list)
        if (sameFolded(p, end, word))
            return true;
    return false;
}

bool isSeparator(uint8_t b) { return b == '.' || b == ':' || b == '-' || b == kEnDash || b == kEmDash; }

bool isDash(uint8_t b) { return b == '-' || b == kEnDash || b == kEmDash; }

// I to MMM written the usual way, in capitals.
bool isRoman(const uint8_t* p, const uint8_t* end)
{
    static const struct {
        const char* symbol;
        uint32_t value;
    } kNumerals[] = {{"M", 1000}, {"CM", 900}, {"D", 500}, {"CD", 400}, {"C", 100}, {"XC", 90}, {"L", 50},
                     {"XL", 40},  {"X", 10},   {"IX", 9},  {"V", 5},    {"IV", 4},  {"I", 1}};
    if (p == end || end - p > 15)
        return false;
    uint32_t value = 0;
    for (const uint8_t* c = p; c < end; ++c) {
        if (!std::strchr("IVXLCDM", *c))
            return false;
    }
    // The greedy reading of a well-formed numeral gives it back symbol by symbol.
    const uint8_t* c = p;
    for (const auto& numeral : kNumerals) {
        const size_t n = std::strlen(numeral.symbol);
        int repeats = 0;
        while (size_t(end - c) >= n && std::memcmp(c, numeral.symbol, n) == 0) {
            value += numeral.value;
            c += n;
            ++repeats;
        }
        const bool repeatable = n == 1 && std::strchr("MCXI", numeral.symbol[0]);
        if (repeats > (repeatable ? 3 : 1))
            return false;
    }
    return c == end && value >= 1 && value <= 3000;
}

// A number in figures, 1 to 999, or in Roman numerals: where it ends, or
// null.
const uint8_t* figuresEnd(const uint8_t* p, const uint8_t* end)
{
    const uint8_t* q = p;
    uint32_t value = 0;
    while (q < end && *q >= '0' && *q <= '9')
        value = value * 10 + uint32_t(*q++ - '0');
    if (q > p) {
        if (q - p > 3 || value == 0 || (q < end && isLetter(*q)))
            return nullptr;
        return q;
    }
    const uint8_t* run = letterRunEnd(p, end);
    if ((run < end && *run >= '0' && *run <= '9') || !isRoman(p, run))
        return nullptr;
    return run;
}

// A number in figures or in words ("первая", "двадцать третья", "One").
const uint8_t* numberEnd(const uint8_t* p, const uint8_t* end)
{
    if (const uint8_t* q = figuresEnd(p, end))
        return q;
    const uint8_t* run = letterRunEnd(p, end);
    if (run == p || (run < end && *run >= '0' && *run <= '9'))
        return nullptr;
    if (inList(p, run, words().numberWords))
        return run;
    if (sameFolded(p, run, words().twenty)) {
        const uint8_t* unit = skipSpaces(run, end);
        const uint8_t* unitEnd = letterRunEnd(unit, end);
        if (unit > run && inList(unit, unitEnd, words().unitOrdinals))
            return unitEnd;
    }
    return nullptr;
}

// What may follow the word or the number of a heading: nothing, a
// separator and a title, or, where `bareTitle`, a space and a title.
bool titleFollows(const uint8_t* p, const uint8_t* end, bool bareTitle)
{
    const uint8_t* r = skipSpaces(p, end);
    if (r == end)
        return true;
    // A separator with nothing after it ends the paragraph, which only a
    // full stop may do; the paragraph's last byte was checked already.
    if (isSeparator(*r))
        return true;
    return bareTitle && r > p;
}

struct Kind {
    bool found;
    HeadingKind kind;
    bool bare = false; // a heading word and its number with nothing after
};

// Of what kind a paragraph is, by its text alone (without its spaces at
// either end), where it stands aside.
Kind kindOf(const uint8_t* p, const uint8_t* end)
{
    const uint8_t* word = letterRunEnd(p, end);
    if (word > p) {
        for (const WordTables::Word& heading : words().headingWords) {
            if (!sameFolded(p, word, heading.folded))
                continue;
            // A heading word stands alone or before a number; "Глава семьи" is prose.
            const uint8_t* number = skipSpaces(word, end);
            if (number == end)
                return {true, heading.kind};
            const uint8_t* numberStop = number > word ? numberEnd(number, end) : nullptr;
            if (numberStop && titleFollows(numberStop, end, true))
                return {true, heading.kind, numberStop == end};
            return {false, HeadingKind::Capitals};
        }
        if (inList(p, word, words().wholeBookWords))
            return {titleFollows(word, end, false), HeadingKind::WholeBook};
    }
    if (const uint8_t* number = figuresEnd(p, end)) {
        if (number < end && *number == '.')
            ++number;
        if (number == end)
            return {true, HeadingKind::Number};
    }
    uint32_t letters = 0;
    for (const uint8_t* c = p; c < end; ++c) {
        const uint8_t cls = kLetters.cls[*c];
        if (cls == kSmall)
            return {false, HeadingKind::Capitals};
        letters += cls == kCapital;
    }
    return {letters >= kMinCapitalsLetters, HeadingKind::Capitals};
}

bool isCapitalsParagraph(const uint8_t* p, const uint8_t* end)
{
    // Most paragraphs show a small letter within their first few bytes.
    for (const uint8_t* c = p; c < end; ++c)
        if (kLetters.cls[*c] == kSmall)
            return false;
    const Kind kind = kindOf(p, end);
    return kind.found && kind.kind == HeadingKind::Capitals;
}

// Where the paragraph that begins at `s` ends: its CR LF, or the text's end.
uint32_t paragraphEnd(const uint8_t* text, uint32_t length, uint32_t s)
{
    while (s < length) {
        const void* hit = std::memchr(text + s, kCr, length - s);
        if (!hit)
            return length;
        const uint32_t cr = uint32_t(static_cast<const uint8_t*>(hit) - text);
        if (cr + 1 < length && text[cr + 1] == kLf)
            return cr;
        s = cr + 1;
    }
    return length;
}

// The first paragraph start at or after `at`.
uint32_t paragraphStartFrom(const uint8_t* text, uint32_t length, uint32_t at)
{
    if (at == 0)
        return 0;
    // A CR LF that begins two bytes before `at` ends right at it.
    const uint32_t end = paragraphEnd(text, length, at >= 2 ? at - 2 : 0);
    return end >= length ? length : end + 2;
}

bool endsBadly(const uint8_t* p, const uint8_t* end)
{
    const uint8_t last = end[-1];
    return last == ',' || last == ':' || isDash(last) || last == kEllipsis ||
           (last == '.' && end - p >= 2 && end[-2] == '.');
}

// The CRs of `blocks` blocks of 64 bytes at `p`: masks[k] has bit j for the
// byte 64k + j; the result has bit k where masks[k] is not 0. No branch
// depends on the bytes.
#if defined(ZORVA_CHAPTERS_SSE2)
#if defined(__SSE2__)
bool sse2Available() { return true; }
#else
bool sse2Available()
{
    static const bool available = __builtin_cpu_supports("sse2");
    return available;
}
#endif

ZORVA_SSE2_CODE uint64_t markCrsSse2(const uint8_t* p, uint32_t blocks, uint64_t* masks)
{
    const __m128i cr = _mm_set1_epi8(char(kCr));
    uint64_t marked = 0;
    for (uint32_t k = 0; k < blocks; ++k, p += 64) {
        uint64_t mask = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))) << (16 * part);
        }
        masks[k] = mask;
        marked |= uint64_t(mask != 0) << k;
    }
    return marked;
}
#endif

// Eight bytes a word: a byte of the word XOR CR is zero where the CR is.
uint64_t markCrsWords(const uint8_t* p, uint32_t blocks, uint64_t* masks)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLows = kOnes * 0x7F;
    uint64_t marked = 0;
    for (uint32_t k = 0; k < blocks; ++k, p += 64) {
        uint64_t mask = 0;
        for (int word = 0; word < 8; ++word) {
            uint64_t bytes = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            std::memcpy(&bytes, p + 8 * word, 8);
#else
            for (int b = 7; b >= 0; --b) // byte b to bits 8b
                bytes = bytes << 8 | p[8 * word + b];
#endif
            const uint64_t x = bytes ^ (kOnes * kCr);
            // Bit 8b + 7 where byte b is zero, and no other.
            const uint64_t zeros = ~(((x & kLows) + kLows) | x | kLows);
            // The eight bits gathered into the top byte, byte b at bit 56 + b.
            mask |= (((zeros >> 7) * 0x0102040810204080ull) >> 56) << (8 * word);
        }
        masks[k] = mask;
        marked |= uint64_t(mask != 0) << k;
    }
    return marked;
}

uint64_t markCrs(const uint8_t* p, uint32_t blocks, uint64_t* masks)
{
#if defined(ZORVA_CHAPTERS_SSE2)
    if (sse2Available())
        return markCrsSse2(p, blocks, masks);
#endif
    return markCrsWords(p, blocks, masks);
}

// Whether the first 16 bytes at `p` hold a small letter: most paragraphs
// show one at once, and are then neither empty nor in capitals. With SSE2,
// a-z and а-я are looked for, the letters of the others left to the
// paragraph's full look.
bool smallLetterIn16(const uint8_t* p)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i cyrillic = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(char(0xE0))), bytes);
    const __m128i fromA = _mm_sub_epi8(bytes, _mm_set1_epi8('a'));
    const __m128i latin = _mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8('z' - 'a')), fromA);
    return _mm_movemask_epi8(_mm_or_si128(cyrillic, latin)) != 0;
#endif
    uint8_t any = 0;
    for (int k = 0; k < 16; ++k)
        any |= kLetters.cls[p[k]];
    return (any & kSmall) != 0;
}

struct PieceResult {
    std::vector<Heading> headings; // levels not yet given
    uint64_t nonEmpty = 0;
    uint64_t capitals = 0;
    bool cancelled = false;
};

class Scanner {
public:
    Scanner(const uint8_t* text, uint32_t length) : text_(text), length_(length) {}

    // The paragraphs that begin in [from, to), reading past `to` as they
    // need. A call of memchr for each paragraph of a few hundred bytes, or a
    // loop that stops at each, costs more than the reading: the CRs of 4 KB
    // are marked first, without a branch, then gone through bit by bit.
    void scan(uint32_t from, uint32_t to, const std::atomic<bool>* cancel, PieceResult& result) const
    {
        constexpr uint32_t kBlocks = 64;
        uint64_t masks[kBlocks];
        // Counted here, not in `result`, which the text's bytes might alias.
        uint64_t prose = 0;
        uint32_t s = from;
        for (uint32_t chunk = from; s < to && chunk < length_; chunk += std::min(length_ - chunk, kBlocks * 64)) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                result.cancelled = true;
                return;
            }
            const uint32_t whole = std::min((length_ - chunk) / 64, kBlocks);
            uint64_t marked = markCrs(text_ + chunk, whole, masks); // bit k: block k has a CR
            if (whole < kBlocks && chunk + 64 * whole < length_) {
                masks[whole] = tailMask(chunk + 64 * whole);
                marked |= uint64_t(masks[whole] != 0) << whole;
            }
            for (; marked; marked &= marked - 1) {
                const uint32_t block = uint32_t(__builtin_ctzll(marked));
                const uint32_t base = chunk + 64 * block;
                for (uint64_t m = masks[block]; m; m &= m - 1) {
                    const uint32_t e = base + uint32_t(__builtin_ctzll(m));
                    if (e + 1 >= length_ || text_[e + 1] != kLf)
                        continue;
                    paragraph(s, e, prose, result);
                    s = e + 2;
                    if (s >= to) {
                        result.nonEmpty += prose;
                        return;
                    }
                }
            }
        }
        // The last paragraph, with no CR LF after it.
        if (s < to)
            paragraph(s, length_, prose, result);
        result.nonEmpty += prose;
    }

private:
    uint64_t tailMask(uint32_t at) const
    {
        uint64_t mask = 0;
        for (uint32_t k = 0; at + k < length_; ++k)
            mask |= uint64_t(text_[at + k] == kCr) << k;
        return mask;
    }

    void paragraph(uint32_t s, uint32_t e, uint64_t& prose, PieceResult& result) const
    {
        // Prose, the most of a book: not after an empty paragraph, so no
        // heading, and with a small letter at once, so no capitals. Told
        // without a branch, as prose, empty paragraphs and the rest come
        // in no order a guess could follow.
        if (s >= 4 && length_ - s >= 16) {
            const bool afterEmpty = std::memcmp(text_ + s - 4, "\r\n\r\n", 4) == 0;
            const bool quick = (e - s >= 16) & !afterEmpty & smallLetterIn16(text_ + s);
            prose += quick;
            if (!quick & (e > s))
                look(s, e, result);
        } else if (e - s >= 16 && !emptyParagraphBefore(s) && smallLetterIn16(text_ + s)) {
            ++prose;
        } else if (e > s) {
            look(s, e, result);
        }
    }

    void look(uint32_t s, uint32_t e, PieceResult& result) const
    {
        const uint8_t* p = skipSpaces(text_ + s, text_ + e);
        const uint8_t* end = text_ + e;
        while (end > p && end[-1] == kSpace)
            --end;
        if (end == p)
            return;
        ++result.nonEmpty;
        if (emptyParagraphBefore(s) && !isDash(*p) && !endsBadly(p, end) && uint32_t(end - p) <= kMaxHeadingBytes &&
            e < length_) {
            const Kind kind = kindOf(p, end);
            if (kind.found && standsApart(e, uint32_t(end - p))) {
                result.capitals += kind.kind == HeadingKind::Capitals;
                result.headings.push_back({s, uint32_t(p - text_), uint32_t(end - p), kind.kind, 0});
                return;
            }
            if (kind.found && kind.bare && twoLineHeading(s, p, e, kind, result))
                return;
            if (kind.found && kind.kind == HeadingKind::Capitals)
                ++result.capitals;
        } else if (isCapitalsParagraph(p, end)) {
            ++result.capitals;
        }
    }

    // At the text's start or after an empty paragraph.
    bool emptyParagraphBefore(uint32_t s) const
    {
        return s == 0 || (s == 2 ? emptyParagraphAt(0) : s >= 4 && emptyParagraphAt(s - 4));
    }

    // A paragraph's text without its spaces at either end, and where the
    // paragraph ends.
    struct Trimmed {
        const uint8_t* p;
        const uint8_t* end;
        uint32_t e;
    };
    Trimmed paragraphAt(uint32_t s) const
    {
        const uint32_t e = paragraphEnd(text_, length_, s);
        const uint8_t* p = skipSpaces(text_ + s, text_ + e);
        const uint8_t* end = text_ + e;
        while (end > p && end[-1] == kSpace)
            --end;
        return {p, end, e};
    }

    // A heading word and its number alone, and the title on the next line
    // ("Глава 3" / "Возвращение"), which the reflow keeps apart after two
    // empty lines and joins after one: the two are one heading where the
    // joined paragraph would be one.
    bool twoLineHeading(uint32_t s, const uint8_t* p, uint32_t e, Kind kind, PieceResult& result) const
    {
        const uint32_t next = e + 2;
        if (next >= length_ || text_[next] == kSpace || emptyParagraphAt(next))
            return false;
        const Trimmed title = paragraphAt(next);
        // Joined, the CR LF between them is one space.
        const uint32_t joined = uint32_t(title.end - p) - 1;
        if (title.end == title.p || joined > kMaxHeadingBytes || endsBadly(title.p, title.end) || title.e >= length_ ||
            !standsApart(title.e, joined))
            return false;
        result.headings.push_back({s, uint32_t(p - text_), joined + 1, kind.kind, 0});
        return true;
    }

    bool emptyParagraphAt(uint32_t at) const
    {
        return at + 1 < length_ && text_[at] == kCr && text_[at + 1] == kLf;
    }

    // Followed by an empty or an indented paragraph, and not the first of
    // a run of verse: three paragraphs under kPoemLine in a row (a heading
    // over one short paragraph of prose still stands).
    bool standsApart(uint32_t e, uint32_t trimmed) const
    {
        const uint32_t next = e + 2;
        if (emptyParagraphAt(next))
            return true;
        if (next >= length_ || text_[next] != kSpace)
            return false;
        if (trimmed >= kPoemLine)
            return true;
        const Trimmed first = paragraphAt(next);
        if (uint32_t(first.end - first.p) >= kPoemLine || first.e >= length_ || emptyParagraphAt(first.e + 2))
            return true;
        const Trimmed second = paragraphAt(first.e + 2);
        return uint32_t(second.end - second.p) >= kPoemLine;
    }

    const uint8_t* text_;
    uint32_t length_;
};

// The rank of each kind among the kinds the book has.
void giveLevels(std::vector<Heading>& headings)
{
    bool present[int(HeadingKind::WholeBook)] = {};
    for (const Heading& h : headings)
        if (h.kind != HeadingKind::WholeBook)
            present[int(h.kind)] = true;
    uint8_t level[int(HeadingKind::WholeBook) + 1] = {};
    uint8_t rank = 0;
    for (int kind = 0; kind < int(HeadingKind::WholeBook); ++kind)
        if (present[kind])
            level[kind] = ++rank;
    level[int(HeadingKind::WholeBook)] = 1;
    for (Heading& h : headings)
        h.level = level[int(h.kind)];
}

} // namespace

std::string headingTitle(const uint8_t* text, const Heading& heading)
{
    std::string title(reinterpret_cast<const char*>(text + heading.titleStart), heading.titleLength);
    const size_t lineEnd = title.find("\r\n");
    if (lineEnd != std::string::npos)
        title.replace(lineEnd, 2, " ");
    return title;
}

ChapterList findChapters(const uint8_t* text, uint32_t length, const std::atomic<bool>* cancel)
{
    ChapterList list{{}, false};
    try {
        words();
        const Scanner scanner(text, length);
        const unsigned pieces = piecesFor(length);
        std::vector<PieceResult> results(pieces);
        std::vector<uint32_t> starts(pieces + 1, length);
        for (unsigned k = 0; k < pieces; ++k)
            starts[k] = paragraphStartFrom(text, length, uint32_t(uint64_t(length) * k / pieces));
        auto work = [&](unsigned piece) { scanner.scan(starts[piece], starts[piece + 1], cancel, results[piece]); };
        forEachPiece(pieces, work);

        uint64_t nonEmpty = 0;
        uint64_t capitals = 0;
        size_t found = 0;
        for (const PieceResult& r : results) {
            if (r.cancelled)
                return list;
            nonEmpty += r.nonEmpty;
            capitals += r.capitals;
            found += r.headings.size();
        }
        // Where capitals are common they are emphasis, not titles.
        const bool capitalsAreTitles = capitals * kCapitalsRarity <= nonEmpty;
        list.headings.reserve(found);
        for (const PieceResult& r : results)
            for (const Heading& h : r.headings)
                if (capitalsAreTitles || h.kind != HeadingKind::Capitals)
                    list.headings.push_back(h);
        giveLevels(list.headings);
        list.complete = true;
    } catch (const std::bad_alloc&) {
        list.headings = std::vector<Heading>();
    }
    return list;
}
