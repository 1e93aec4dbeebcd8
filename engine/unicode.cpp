#include "engine/codepages.h"

#include <cstring>

#include "engine/parallel.h"
#include "engine/unicode_vector.h"

// Unicode code points of the Windows-1251 bytes 80 to FF (98 is unassigned).
const uint16_t kCp1251Upper[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 80
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 90
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B0
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C0
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D0
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E0
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F0
};

namespace {

constexpr uint8_t kUnknown = 0x3F;

uint8_t searchUpper(uint32_t codePoint)
{
    for (uint32_t k = 0; k < 128; ++k) {
        if (kCp1251Upper[k] == codePoint)
            return uint8_t(0x80 + k);
    }
    return kUnknown;
}

// The letters and punctuation Russian text is made of, looked up directly.
struct ReverseTables {
    uint8_t cyrillic[0x60];    // U+0400..U+045F
    uint8_t punctuation[0x30]; // U+2010..U+203F
    uint8_t latin1[0x40];      // U+00A0..U+00DF
    ReverseTables()
    {
        for (uint32_t k = 0; k < sizeof cyrillic; ++k)
            cyrillic[k] = searchUpper(0x0400 + k);
        for (uint32_t k = 0; k < sizeof punctuation; ++k)
            punctuation[k] = searchUpper(0x2010 + k);
        for (uint32_t k = 0; k < sizeof latin1; ++k)
            latin1[k] = searchUpper(0x00A0 + k);
    }
};

const ReverseTables kReverse;

constexpr uint32_t kFirstUnlistedUnit = 0x0460;

// Built from cp1251ByteOf, so after kReverse, which it reads.
struct DecodeTables {
    // The byte of a one- or two-byte UTF-8 character by its first byte and
    // the byte after it as they lie in the file, the first one low. ASCII
    // gives itself whatever follows; a pair that is no character gives 0.
    uint8_t pairByte[0x10000];
    // The byte of each UTF-16 unit below U+0460: ASCII, Latin-1, Cyrillic.
    uint8_t unitByte[kFirstUnlistedUnit];
    // TAB, LF and CR as 1 in the low, second and third byte: a word's
    // bytes add up to its counts of each.
    uint32_t tally[0x100];
    DecodeTables()
    {
        for (uint32_t b = 0; b < 0x100; ++b)
            tally[b] = b == 0x09 ? 1 : b == 0x0A ? 1 << 8 : b == 0x0D ? 1 << 16 : 0;
        for (uint32_t pair = 0; pair < sizeof pairByte; ++pair) {
            const uint32_t lead = pair & 0xFF;
            const uint32_t next = pair >> 8;
            pairByte[pair] = 0;
            if (lead < 0x80)
                pairByte[pair] = uint8_t(lead);
            else if (lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80)
                pairByte[pair] = cp1251ByteOf((lead & 0x1F) << 6 | (next & 0x3F));
        }
        for (uint32_t unit = 0; unit < kFirstUnlistedUnit; ++unit)
            unitByte[unit] = cp1251ByteOf(unit);
    }
};

const DecodeTables kDecode;

void countByte(DecodedText& decoded, uint8_t b)
{
    decoded.tabs += b == 0x09;
    decoded.lineFeeds += b == 0x0A;
    decoded.carriageReturns += b == 0x0D;
}

// The decoding reads the book a machine word at a time: 8 bytes natively,
// 4 in the 32-bit build, where wider arithmetic takes two steps.
using Word = uintptr_t;
constexpr uint32_t kWordBytes = sizeof(Word);
constexpr Word kEveryByte = Word(~Word(0)) / 0xFF;
constexpr Word kHighBits = kEveryByte * 0x80;

// Every target is little-endian: the first byte is the low one.
Word wordAt(const uint8_t* p)
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// A word is plain when it holds only ASCII and whole two-byte characters,
// the last of which may end in the next word. The masks hold bit 7 of
// each byte that is such a lead or continuation byte.
struct WordShape {
    Word leads;
    Word continuations;
    bool plain;
};

// `open` has bit 7 of the first byte set when that byte is to end a
// character begun in the word before.
WordShape shapeOf(Word w, Word open)
{
    const Word bit7 = w & kHighBits;
    const Word bit6 = (w << 1) & kHighBits;
    const Word bit5 = (w << 2) & kHighBits;
    WordShape shape;
    shape.leads = bit7 & bit6 & ~bit5;
    shape.continuations = bit7 & ~bit6;
    const Word longer = bit7 & bit6 & bit5;
    // C0 and C1 only begin over-long forms: they are the leads whose bits
    // 1 to 4 are all zero. The sum carries no further than its own byte.
    const Word overLong = shape.leads & ~((w & kEveryByte * 0x1E) + kEveryByte * 0x7F);
    shape.plain = (longer | overLong) == 0 && shape.continuations == (shape.leads << 8 | open);
    return shape;
}

// Decodes plain words, one output byte for each byte that begins a
// character. Every byte's look-up is written without a branch: a
// continuation byte's is overwritten by the next character's, and never
// before both bytes of its look-up are read, so `out` may be `in`. Stops at
// the first word that is not plain or that begins at `stop` or later, at
// the start of a character. The state is worked on in locals: stores
// through `out` could alias it.
DecodeState decodePlainWords(const uint8_t* in, uint32_t size, uint32_t stop, uint8_t* out, DecodeState state)
{
    uint32_t k = state.read;
    uint32_t n = state.written;
    uint32_t tabs = 0;
    uint32_t lineFeeds = 0;
    uint32_t carriageReturns = 0;
    Word open = 0;
    // The byte after a word is read too, as the partner of its last.
    while (k < stop && size - k > kWordBytes) {
        const Word w = wordAt(in + k);
        const WordShape shape = shapeOf(w, open);
        if (!shape.plain)
            break;
        const Word starts = ~shape.continuations & kHighBits;
        const uint8_t* at = in + k;
        for (uint32_t j = 0; j < kWordBytes; ++j) {
            out[n] = kDecode.pairByte[at[j] | at[j + 1] << 8];
            n += uint32_t(starts >> (8 * j + 7)) & 1;
        }
        // Most words hold no byte below 0x20, TAB and line ends among them.
        // They are counted from the word read, as in place the stores have
        // overwritten its first bytes.
        if (((w - kEveryByte * 0x20) & ~w & kHighBits) != 0) {
            uint32_t tally = 0;
            for (uint32_t j = 0; j < kWordBytes; ++j)
                tally += kDecode.tally[uint8_t(w >> 8 * j)];
            tabs += tally & 0xFF;
            lineFeeds += tally >> 8 & 0xFF;
            carriageReturns += tally >> 16;
        }
        open = shape.leads >> (8 * kWordBytes - 8);
        k += kWordBytes;
    }
    if (open) {
        // The last lead byte was decoded with in[k] as its partner: right
        // if that is a continuation byte, else the lead stands alone. It is
        // not decoded again: in place its byte is overwritten by now.
        if ((in[k] & 0xC0) == 0x80)
            ++k;
        else
            out[n - 1] = kUnknown;
    }
    state.read = k;
    state.written = n;
    state.counts.tabs += tabs;
    state.counts.lineFeeds += lineFeeds;
    state.counts.carriageReturns += carriageReturns;
    return state;
}

// Continuation byte bounds of the second byte after each lead byte; the
// later ones are always 80..BF.
struct LeadByte {
    uint8_t length; // 0: never starts a sequence
    uint8_t low;
    uint8_t high;
};

LeadByte leadOf(uint8_t b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// One character, or one maximal subpart of a malformed one, from `k` on.
uint8_t decodeCharacter(const uint8_t* in, uint32_t size, uint32_t& k)
{
    const uint8_t b = in[k];
    const LeadByte lead = leadOf(b);
    if (lead.length == 0) {
        ++k;
        return b < 0x80 ? b : kUnknown;
    }
    uint32_t codePoint = b & (0xFF >> (lead.length + 1));
    uint32_t taken = 1;
    while (taken < lead.length && k + taken < size) {
        const uint8_t c = in[k + taken];
        const uint8_t low = taken == 1 ? lead.low : 0x80;
        const uint8_t high = taken == 1 ? lead.high : 0xBF;
        if (c < low || c > high)
            break;
        codePoint = (codePoint << 6) | (c & 0x3F);
        ++taken;
    }
    k += taken;
    // A sequence broken off gives one '?' for the bytes it had.
    return taken == lead.length ? cp1251ByteOf(codePoint) : kUnknown;
}

DecodedText decodeUtf8(const uint8_t* in, uint32_t size, uint8_t* out)
{
    const bool vectors = gDecodeVectors;
    DecodeState state = {};
    while (state.read < size) {
        // The words take over where the blocks stop, only as far as the
        // next block when the blocks may go on after that.
        uint32_t stop = size;
        if (vectors) {
            state = decodeVectorBlocks(in, size, out, state, kDecode.pairByte);
            stop = size - state.read > 16 ? state.read + 16 : size;
        }
        state = decodePlainWords(in, size, stop, out, state);
        // Then the careful way past the word that was not plain, or to the
        // end of the book.
        const uint32_t k = state.read;
        const uint32_t until = size - k > kWordBytes ? k + kWordBytes : size;
        while (state.read < until) {
            const uint8_t b = decodeCharacter(in, size, state.read);
            out[state.written++] = b;
            countByte(state.counts, b);
        }
    }
    state.counts.length = state.written;
    return state.counts;
}

// Decodes UTF-16 units from `state.read` until `stop` or the last whole
// unit, a surrogate pair as one. The byte of each unit is written after
// its unit is read, so `out` may be `in`.
DecodeState decodeUnits(const uint8_t* in, uint32_t size, uint32_t stop, bool bigEndian, uint8_t* out,
                        DecodeState state)
{
    auto unitAt = [&](uint32_t k) {
        return bigEndian ? uint32_t(in[k] << 8 | in[k + 1]) : uint32_t(in[k + 1] << 8 | in[k]);
    };
    uint32_t k = state.read;
    uint32_t n = state.written;
    DecodedText counts = state.counts;
    while (k < stop && k + 1 < size) {
        const uint32_t unit = unitAt(k);
        k += 2;
        uint8_t b;
        if (unit < kFirstUnlistedUnit) {
            b = kDecode.unitByte[unit];
        } else if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < size && (unitAt(k) & 0xFC00) == 0xDC00) {
            k += 2; // a character beyond the first plane: never in Windows-1251
            b = kUnknown;
        } else {
            b = unit >= 0xD800 && unit <= 0xDFFF ? kUnknown : cp1251ByteOf(unit);
        }
        out[n++] = b;
        countByte(counts, b);
    }
    state.read = k;
    state.written = n;
    state.counts = counts;
    return state;
}

DecodedText decodeUtf16(const uint8_t* in, uint32_t size, bool bigEndian, uint8_t* out)
{
    const bool vectors = gDecodeVectors;
    DecodeState state = {};
    while (state.read + 1 < size) {
        uint32_t stop = size;
        if (vectors) {
            state = decodeUtf16VectorBlocks(in, size, bigEndian, out, state, kDecode.unitByte);
            stop = size - state.read > 16 ? state.read + 16 : size;
        }
        state = decodeUnits(in, size, stop, bigEndian, out, state);
    }
    if (state.read < size)
        out[state.written++] = kUnknown;
    state.counts.length = state.written;
    return state.counts;
}

} // namespace

uint8_t cp1251ByteOf(uint32_t codePoint)
{
    if (codePoint < 0x80)
        return uint8_t(codePoint);
    if (codePoint >= 0x0410 && codePoint <= 0x044F)
        return uint8_t(0xC0 + (codePoint - 0x0410));
    if (codePoint >= 0x0400 && codePoint < 0x0460)
        return kReverse.cyrillic[codePoint - 0x0400];
    if (codePoint >= 0x2010 && codePoint < 0x2040)
        return kReverse.punctuation[codePoint - 0x2010];
    if (codePoint >= 0x00A0 && codePoint < 0x00E0)
        return kReverse.latin1[codePoint - 0x00A0];
    if (codePoint == 0x0490 || codePoint == 0x0491 || codePoint == 0x20AC || codePoint == 0x2116 ||
        codePoint == 0x2122)
        return searchUpper(codePoint);
    return kUnknown;
}

namespace {

bool isUtf16(UnicodeForm form)
{
    return form == UnicodeForm::Utf16Le || form == UnicodeForm::Utf16Be;
}

// A place at or after `at` where decoding can start afresh: before a byte
// that is no UTF-8 continuation, or at an even offset that does not split
// a surrogate pair. `size` when there is none.
uint32_t freshStart(UnicodeForm form, const uint8_t* in, uint32_t size, uint32_t at)
{
    if (isUtf16(form)) {
        at &= ~1u;
        if (at == 0)
            return 0;
    }
    const uint8_t before[2] = {at >= 2 ? in[at - 2] : uint8_t(0), at >= 1 ? in[at - 1] : uint8_t(0)};
    const uint32_t cut = at + unicodeSeamShift(form, before, in + at, size - at);
    return isUtf16(form) && cut + 2 > size ? size : cut;
}

struct DecodePiece {
    uint32_t from;
    uint32_t to;
    DecodedText decoded;
};

struct DecodeWork {
    UnicodeForm form;
    const uint8_t* in;
    uint8_t* out;
    DecodePiece* pieces;
};

// A big book is decoded in pieces side by side, each into the part of
// `out` under its own bytes (its text is never longer), then moved down
// into one text. In place each piece is decoded over its own bytes, as
// writing under them would overwrite the end of the piece before it; the
// moves then go in order, each below the pieces not yet moved.
DecodedText decodeInPieces(UnicodeForm form, const uint8_t* in, uint32_t size, uint8_t* out)
{
    const unsigned wanted = piecesFor(size);
    DecodePiece pieces[kMaxWorkThreads];
    unsigned count = 0;
    uint32_t from = 0;
    for (unsigned k = 1; k < wanted; ++k) {
        const uint32_t cut = freshStart(form, in, size, uint32_t(uint64_t(size) * k / wanted));
        if (cut <= from || cut >= size)
            continue;
        pieces[count++] = DecodePiece{from, cut, {}};
        from = cut;
    }
    pieces[count++] = DecodePiece{from, size, {}};
    if (count == 1)
        return decodeUnicodePiece(form, in, size, out);

    const uintptr_t below = uintptr_t(in) - uintptr_t(out);
    uint8_t* const under = below < size ? out + below : out;
    DecodeWork work = {form, in, under, pieces};
    auto decode = [&work](unsigned k) {
        DecodePiece& piece = work.pieces[k];
        piece.decoded =
            decodeUnicodePiece(work.form, work.in + piece.from, piece.to - piece.from, work.out + piece.from);
    };
    forEachPiece(count, decode);

    DecodedText total = {};
    for (unsigned k = 0; k < count; ++k) {
        const DecodedText& part = pieces[k].decoded;
        if (under + pieces[k].from != out + total.length)
            std::memmove(out + total.length, under + pieces[k].from, part.length);
        total.length += part.length;
        total.tabs += part.tabs;
        total.lineFeeds += part.lineFeeds;
        total.carriageReturns += part.carriageReturns;
    }
    // The moves leave old bytes above the text, where the caller expects
    // nothing but what one decoding could have left.
    std::memset(out + total.length, 0, size - total.length);
    return total;
}

} // namespace

DecodedText decodeUnicode(const uint8_t* file, uint32_t size, UnicodeForm form, uint8_t* out)
{
    const UnicodePayload payload = unicodePayloadOf(file, size, form);
    return decodeInPieces(payload.form, file + payload.markLength, size - payload.markLength, out);
}

UnicodePayload unicodePayloadOf(const uint8_t* head, uint32_t headLength, UnicodeForm form)
{
    const bool markLe = headLength >= 2 && head[0] == 0xFF && head[1] == 0xFE;
    const bool markBe = headLength >= 2 && head[0] == 0xFE && head[1] == 0xFF;
    if (form == UnicodeForm::ByMark)
        form = markLe ? UnicodeForm::Utf16Le : markBe ? UnicodeForm::Utf16Be : UnicodeForm::Utf8;
    switch (form) {
    case UnicodeForm::Utf16Le:
        return {form, markLe ? 2u : 0u};
    case UnicodeForm::Utf16Be:
        return {form, markBe ? 2u : 0u};
    default:
        return {UnicodeForm::Utf8,
                headLength >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF ? 3u : 0u};
    }
}

uint32_t unicodeSeamShift(UnicodeForm form, const uint8_t (&before)[2], const uint8_t* next, uint32_t nextLength)
{
    uint32_t shift = 0;
    if (!isUtf16(form)) {
        while (shift < nextLength && (next[shift] & 0xC0) == 0x80)
            ++shift;
        return shift;
    }
    const bool littleEndian = form == UnicodeForm::Utf16Le;
    uint8_t high = littleEndian ? before[1] : before[0];
    while (shift + 2 <= nextLength && (high & 0xFC) == 0xD8) {
        high = littleEndian ? next[shift + 1] : next[shift];
        shift += 2;
    }
    return shift;
}

DecodedText decodeUnicodePiece(UnicodeForm form, const uint8_t* in, uint32_t size, uint8_t* out)
{
    switch (form) {
    case UnicodeForm::Utf16Le:
        return decodeUtf16(in, size, false, out);
    case UnicodeForm::Utf16Be:
        return decodeUtf16(in, size, true, out);
    default:
        return decodeUtf8(in, size, out);
    }
}
