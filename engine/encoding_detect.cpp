#include "engine/encoding_detect.h"

#include <climits>
#include <cstdlib>

#include "engine/codepages.h"

namespace {

constexpr uint32_t kHeadBytes = 64 * 1024;
constexpr uint32_t kBlockBytes = 4 * 1024;
constexpr uint32_t kSpreadBlocks = 16;

// Letter weights: round(log2(count)) + 1, capped at 9, 0 for never seen,
// counted by bench/make_letter_tables.py over bench/detect_samples/training.txt,
// Russian prose written for this purpose. Order: а..я, then ё.
const uint8_t kLetterWeight[33] = {8, 6, 8, 6, 7, 8, 6, 6, 8, 5, 7, 8, 7, 8, 9, 7, 8, 8, 8, 7, 3, 5, 4, 6, 5, 4, 2, 7, 7, 3, 5, 7, 5};
const char kPairWeight[33][34] = {
    "045342450367550455511414130000550", // а
    "300003003004015032030000023500010", // б
    "600026025013246045110100200520011", // в
    "400042003004016020020000000000000", // г
    "604006004014056142150120101430033", // д
    "033553340456660365601334240000013", // е
    "400054004000040000000000000010003", // ж
    "614143303002342030020001100210030", // з
    "124335143446443036500434300000340", // и
    "000010000000020002000000000000000", // й
    "600003014003037050340010000000000", // к
    "600106006021026003240000000350450", // л
    "500006005023045200040000000420032", // м
    "701006006010057002340030020540043", // н
    "066564453556661366602303310001040", // о
    "400005004014017060120000000210010", // п
    "700006016040136111250000020530031", // р
    "404006003054356423730001000360153", // с
    "604026005022037054040010000460030", // т
    "132443420034300312400002310000400", // у
    "000003000000003000000000000000000", // ф
    "300000001003025010000000000000000", // х
    "400002003000003000000000000100000", // ц
    "400005004010020000510000000000003", // ч
    "300004004033011000020000000000003", // ш
    "400001003000000000020000000000003", // щ
    "000001000000000000000000000000030", // ъ
    "013015000404520032200301300000000", // ы
    "010001020030321003100021300000330", // ь
    "001000000020000000300000000000000", // э
    "020130000001000000500002020000000", // ю
    "003010111204330014400300000000300", // я
    "000100100014320020300000000000000", // ё
};

// Below these, 866 or KOI8-R is not sure enough to leave the default reading:
// letters in Cyrillic words, score per such letter, lead over the runner-up
// per high byte. Russian in its own reading scores about 12 per letter.
constexpr int64_t kMinLetters = 24, kMinScorePerLetter = 6, kMinLeadPerHighByte = 2;

bool isUtf8Continuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed sequence at p (1 to 4), 0 when malformed, or
// -1 when the bytes end inside a sequence that is well-formed so far.
int utf8Sequence(const uint8_t* p, const uint8_t* end)
{
    const uint8_t lead = p[0];
    if (lead < 0x80)
        return 1;
    int length;
    uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if (p + k >= end)
            return -1;
        const uint8_t b = p[k];
        if (k == 1 ? (b < low || b > high) : !isUtf8Continuation(b))
            return 0;
    }
    return length;
}

struct Utf8Check {
    bool wellFormed = true;
    bool multiByte = false;
};

// A block that starts or ends inside a sequence skips that piece: it came
// from cutting the sample, and tells nothing either way.
void checkUtf8(const uint8_t* p, const uint8_t* end, bool cutAtStart, Utf8Check& check)
{
    for (int k = 0; cutAtStart && k < 3 && p < end && isUtf8Continuation(*p); ++k)
        ++p;
    while (p < end && check.wellFormed) {
        const int length = utf8Sequence(p, end);
        if (length < 0)
            return;
        if (length == 0)
            check.wellFormed = false;
        check.multiByte |= length > 1;
        p += length;
    }
}

// How a UTF-16 code unit counts toward UTF-16 without a mark: no text; a
// sign or a letter beyond ASCII, Latin-1 and Cyrillic; or one of those
// three, whose high byte (00, 04 or 05) no single-byte or UTF-8 text holds.
enum UnitKind : uint8_t { kNoText, kSign, kCore };

struct UnitRange {
    uint16_t first, last;
    UnitKind kind;
};

// What books hold besides their letters. CJK and Hangul are left out, as
// pairs of ASCII bytes and UTF-8's Cyrillic read as them.
const UnitRange kTextUnits[] = {
    {0x0009, 0x000A, kCore}, {0x000D, 0x000D, kCore}, {0x0020, 0x007E, kCore}, {0x00A0, 0x00FF, kCore},
    {0x0100, 0x03FF, kSign}, // Latin extended, phonetics, accents, Greek
    {0x0400, 0x052F, kCore},
    {0x2001, 0x20C0, kSign}, // punctuation, super- and subscripts, currency; U+2000 is a space read the other way
    {0x2100, 0x23FF, kSign}, // letterlike, number forms, arrows, mathematics, technical
    {0x2460, 0x27FF, kSign}, // enclosed numbers, box drawing, blocks, shapes, symbols, dingbats, arrows
    {0x2900, 0x2BFF, kSign}, // more arrows and mathematics
    {0xFEFF, 0xFEFF, kSign}, // a mark inside, where files were joined
};

struct UnitKinds {
    uint8_t kind[0x10000];
};

const UnitKinds& unitKinds()
{
    static const UnitKinds kinds = [] {
        UnitKinds k{};
        for (const UnitRange& range : kTextUnits)
            for (uint32_t unit = range.first; unit <= range.last; ++unit)
                k.kind[unit] = range.kind;
        return k;
    }();
    return kinds;
}

struct Utf16Reading {
    uint32_t text = 0;
    uint32_t core = 0;
    uint32_t only = 0; // text in this byte order and not in the other
};

struct Utf16Count {
    uint32_t units = 0;
    Utf16Reading le, be;
};

void countUtf16(const uint8_t* p, const uint8_t* end, Utf16Count& count)
{
    const uint8_t* kind = unitKinds().kind;
    for (; p + 1 < end; p += 2) {
        const uint8_t le = kind[p[1] << 8 | p[0]];
        const uint8_t be = kind[p[0] << 8 | p[1]];
        ++count.units;
        count.le.text += le != kNoText;
        count.le.core += le == kCore;
        count.le.only += le != kNoText && be == kNoText;
        count.be.text += be != kNoText;
        count.be.core += be == kCore;
        count.be.only += be != kNoText && le == kNoText;
    }
}

enum Reading { Cp1251, Cp866, Koi8r, kReadings };

// For each reading, byte -> 0 for no Cyrillic letter, else the letter's
// index + 1, with 0x40 added for a capital.
struct LetterMaps {
    uint8_t map[kReadings][256];
};

uint8_t letterOf1251(uint8_t b)
{
    if (b >= 0xC0)
        return b >= 0xE0 ? uint8_t(b - 0xE0 + 1) : uint8_t(b - 0xC0 + 1 + 0x40);
    if (b == 0xB8)
        return 33;
    if (b == 0xA8)
        return 33 + 0x40;
    return 0;
}

const LetterMaps& letterMaps()
{
    static const LetterMaps maps = [] {
        LetterMaps m{};
        for (uint32_t b = 0x80; b < 0x100; ++b) {
            m.map[Cp1251][b] = letterOf1251(uint8_t(b));
            const bool dosLetter = b < 0xB0 || (b >= 0xE0 && b <= 0xF1);
            m.map[Cp866][b] = dosLetter ? letterOf1251(kCp866ToCp1251[b]) : 0;
            const bool koiLetter = b >= 0xC0 || b == 0xA3 || b == 0xB3;
            m.map[Koi8r][b] = koiLetter ? letterOf1251(kKoi8rToCp1251[b]) : 0;
        }
        return m;
    }();
    return maps;
}

bool isAsciiLetter(uint8_t b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// How Russian the high bytes look in one reading: the weights of letters
// and pairs in words made only of Cyrillic letters, less penalties for a
// high byte that is no letter, a Cyrillic letter inside a Latin word and a
// capital in the middle of a word.
struct ReadingScore {
    int64_t score = 0;
    uint32_t letters = 0; // in words made only of Cyrillic letters
};

void scoreReading(const uint8_t* p, const uint8_t* end, const uint8_t (&map)[256], ReadingScore& result)
{
    constexpr int kNoLetter = 8, kMixed = 6, kInnerCapital = 3, kLowerThenCapital = 6;
    while (p < end) {
        const uint8_t b = *p;
        if (!isAsciiLetter(b) && !map[b]) {
            if (b >= 0x80)
                result.score -= kNoLetter;
            ++p;
            continue;
        }
        const uint8_t* word = p;
        bool latin = false;
        uint32_t cyrillic = 0;
        while (p < end && (isAsciiLetter(*p) || map[*p])) {
            latin |= isAsciiLetter(*p);
            cyrillic += map[*p] != 0;
            ++p;
        }
        if (latin) {
            result.score -= int64_t(kMixed) * cyrillic;
            continue;
        }
        result.letters += cyrillic;
        int previous = -1;
        bool previousCapital = false;
        for (const uint8_t* q = word; q < p; ++q) {
            const int letter = (map[*q] & 0x3F) - 1;
            const bool capital = (map[*q] & 0x40) != 0;
            result.score += kLetterWeight[letter];
            if (previous >= 0) {
                result.score += kPairWeight[previous][letter] - '0';
                if (capital)
                    result.score -= previousCapital ? kInnerCapital : kLowerThenCapital;
            }
            previous = letter;
            previousCapital = capital;
        }
    }
}

bool isBinaryControl(uint8_t b)
{
    return b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D && b != 0x1A;
}

} // namespace

const char* detectedEncodingName(DetectedEncoding encoding)
{
    switch (encoding) {
    case DetectedEncoding::Ascii:
        return "ascii";
    case DetectedEncoding::Koi8r:
        return "koi8r";
    case DetectedEncoding::Utf8:
        return "utf8";
    case DetectedEncoding::Utf16le:
        return "utf16le";
    case DetectedEncoding::Utf16be:
        return "utf16be";
    case DetectedEncoding::Ansi:
        break;
    }
    return "ansi";
}

size_t detectionSample(uint64_t fileSize, SampleBlock (&blocks)[kMaxSampleBlocks])
{
    if (fileSize == 0)
        return 0;
    if (fileSize <= kHeadBytes + uint64_t(kSpreadBlocks) * kBlockBytes) {
        blocks[0] = {0, uint32_t(fileSize), nullptr};
        return 1;
    }
    blocks[0] = {0, kHeadBytes, nullptr};
    const uint64_t span = fileSize - kHeadBytes - kBlockBytes;
    for (uint32_t k = 0; k < kSpreadBlocks; ++k) {
        // Even offsets keep UTF-16 code units whole; the last block ends the file.
        uint64_t offset = kHeadBytes + span * (k + 1) / kSpreadBlocks;
        offset &= ~uint64_t(1);
        blocks[k + 1] = {offset, uint32_t(fileSize - offset < kBlockBytes ? fileSize - offset : kBlockBytes), nullptr};
    }
    return kSpreadBlocks + 1;
}

DetectedEncoding detectEncodingOfSample(const SampleBlock* blocks, size_t count)
{
    if (count == 0 || blocks[0].offset != 0)
        return DetectedEncoding::Ansi;
    const uint8_t* head = blocks[0].bytes;
    const uint32_t headLength = blocks[0].length;
    if (headLength >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        return DetectedEncoding::Utf8;
    if (headLength >= 2 && head[0] == 0xFF && head[1] == 0xFE)
        return DetectedEncoding::Utf16le;
    if (headLength >= 2 && head[0] == 0xFE && head[1] == 0xFF)
        return DetectedEncoding::Utf16be;

    Utf8Check utf8;
    Utf16Count utf16;
    uint64_t sampled = 0, high = 0, controls = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* p = blocks[k].bytes;
        const uint8_t* end = p + blocks[k].length;
        checkUtf8(p, end, k > 0, utf8);
        countUtf16(p, end, utf16);
        for (const uint8_t* q = p; q < end; ++q) {
            high += *q >= 0x80;
            controls += isBinaryControl(*q);
        }
        sampled += blocks[k].length;
    }

    // Beyond doubt: nearly every unit is text in one byte order, a quarter
    // are ASCII, Latin-1 or Cyrillic, and a quarter are text in that order
    // only, since signs can read as text both ways (U+2500 turned is '%').
    if (utf16.units >= 16) {
        const bool le = utf16.le.text >= utf16.be.text;
        const Utf16Reading& best = le ? utf16.le : utf16.be;
        const uint64_t units = utf16.units;
        if (best.text * 100 >= units * 97 && best.core * 4 >= units && best.only * 4 >= units)
            return le ? DetectedEncoding::Utf16le : DetectedEncoding::Utf16be;
    }
    if (utf8.wellFormed && utf8.multiByte)
        return DetectedEncoding::Utf8;
    if (high == 0 || controls * 100 > sampled)
        return DetectedEncoding::Ansi;

    const LetterMaps& maps = letterMaps();
    ReadingScore scores[kReadings];
    for (int r = 0; r < kReadings; ++r)
        for (size_t k = 0; k < count; ++k)
            scoreReading(blocks[k].bytes, blocks[k].bytes + blocks[k].length, maps.map[r], scores[r]);
    int best = Cp1251;
    for (int r = 0; r < kReadings; ++r)
        if (scores[r].score > scores[best].score)
            best = r;
    if (best == Cp1251)
        return DetectedEncoding::Ansi;
    // Weak evidence stays with the default: too few letters, a reading that
    // does not look like Russian, or a runner-up too close.
    int64_t runnerUp = INT64_MIN;
    for (int r = 0; r < kReadings; ++r)
        if (r != best && scores[r].score > runnerUp)
            runnerUp = scores[r].score;
    const int64_t letters = scores[best].letters;
    if (letters < kMinLetters || scores[best].score < letters * kMinScorePerLetter
        || (scores[best].score - runnerUp) < int64_t(high) * kMinLeadPerHighByte)
        return DetectedEncoding::Ansi;
    return best == Cp866 ? DetectedEncoding::Ascii : DetectedEncoding::Koi8r;
}

DetectedEncoding detectEncoding(const uint8_t* bytes, uint64_t size)
{
    SampleBlock blocks[kMaxSampleBlocks];
    const size_t count = detectionSample(size, blocks);
    for (size_t k = 0; k < count; ++k)
        blocks[k].bytes = bytes + blocks[k].offset;
    return detectEncodingOfSample(blocks, count);
}

DetectedEncoding detectEncoding(BookSource& source, uint32_t size)
{
    SampleBlock blocks[kMaxSampleBlocks];
    const size_t count = detectionSample(size, blocks);
    uint32_t total = 0;
    for (size_t k = 0; k < count; ++k)
        total += blocks[k].length;
    auto* sample = static_cast<uint8_t*>(std::malloc(total ? total : 1));
    if (!sample)
        return DetectedEncoding::Ansi;
    uint32_t at = 0;
    bool read = true;
    for (size_t k = 0; k < count && read; ++k) {
        blocks[k].bytes = sample + at;
        read = source.read(uint32_t(blocks[k].offset), blocks[k].length, sample + at);
        at += blocks[k].length;
    }
    const DetectedEncoding found = read ? detectEncodingOfSample(blocks, count) : DetectedEncoding::Ansi;
    std::free(sample);
    return found;
}

ImportEncoding importEncodingOf(DetectedEncoding found)
{
    switch (found) {
    case DetectedEncoding::Ascii:
        return {TextEncoding::Ascii, UnicodeForm::ByMark};
    case DetectedEncoding::Koi8r:
        return {TextEncoding::Koi8r, UnicodeForm::ByMark};
    case DetectedEncoding::Utf8:
        return {TextEncoding::Utf8, UnicodeForm::Utf8};
    case DetectedEncoding::Utf16le:
        return {TextEncoding::Utf8, UnicodeForm::Utf16Le};
    case DetectedEncoding::Utf16be:
        return {TextEncoding::Utf8, UnicodeForm::Utf16Be};
    case DetectedEncoding::Ansi:
        break;
    }
    return {TextEncoding::Ansi, UnicodeForm::ByMark};
}
