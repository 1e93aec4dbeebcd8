#include "engine/codepages.h"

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
    uint8_t afterD0D1[0x80];   // UTF-8 D0 80..D1 BF, by the second byte's low six bits
    ReverseTables()
    {
        for (uint32_t k = 0; k < sizeof afterD0D1; ++k)
            afterD0D1[k] = k < 0x10 || k >= 0x50 ? searchUpper(0x0400 + k) : uint8_t(0xC0 + k - 0x10);
        for (uint32_t k = 0; k < sizeof cyrillic; ++k)
            cyrillic[k] = searchUpper(0x0400 + k);
        for (uint32_t k = 0; k < sizeof punctuation; ++k)
            punctuation[k] = searchUpper(0x2010 + k);
        for (uint32_t k = 0; k < sizeof latin1; ++k)
            latin1[k] = searchUpper(0x00A0 + k);
    }
};

const ReverseTables kReverse;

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

uint32_t decodeUtf8(const uint8_t* in, uint32_t size, uint8_t* out)
{
    uint32_t k = 0;
    uint32_t n = 0;
    while (k < size) {
        const uint8_t b = in[k];
        if (b < 0x80) {
            out[n++] = b;
            ++k;
            continue;
        }
        // The Russian alphabet, one table look-up.
        if ((b == 0xD0 || b == 0xD1) && k + 1 < size && (in[k + 1] & 0xC0) == 0x80) {
            out[n++] = kReverse.afterD0D1[uint32_t(b & 1) << 6 | (in[k + 1] & 0x3F)];
            k += 2;
            continue;
        }
        // The other two-byte characters, Latin-1 signs among them.
        if (b >= 0xC2 && b <= 0xDF && k + 1 < size && (in[k + 1] & 0xC0) == 0x80) {
            const uint32_t codePoint = uint32_t(b & 0x1F) << 6 | (in[k + 1] & 0x3F);
            out[n++] = codePoint - 0x0410 < 0x40 ? uint8_t(codePoint - 0x0410 + 0xC0) : cp1251ByteOf(codePoint);
            k += 2;
            continue;
        }
        const LeadByte lead = leadOf(b);
        if (lead.length == 0) {
            out[n++] = kUnknown;
            ++k;
            continue;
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
        // A sequence broken off gives one '?' for the bytes it had.
        out[n++] = taken == lead.length ? cp1251ByteOf(codePoint) : kUnknown;
        k += taken;
    }
    return n;
}

uint32_t decodeUtf16(const uint8_t* in, uint32_t size, bool bigEndian, uint8_t* out)
{
    auto unitAt = [&](uint32_t k) {
        return bigEndian ? uint32_t(in[k] << 8 | in[k + 1]) : uint32_t(in[k + 1] << 8 | in[k]);
    };
    uint32_t k = 0;
    uint32_t n = 0;
    while (k + 1 < size) {
        const uint32_t unit = unitAt(k);
        k += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < size) {
            const uint32_t next = unitAt(k);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                k += 2; // a character beyond the first plane: never in Windows-1251
                out[n++] = kUnknown;
                continue;
            }
        }
        out[n++] = unit >= 0xD800 && unit <= 0xDFFF ? kUnknown : cp1251ByteOf(unit);
    }
    if (k < size)
        out[n++] = kUnknown;
    return n;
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

uint32_t decodeUnicode(const uint8_t* file, uint32_t size, UnicodeForm form, uint8_t* out)
{
    const bool markLe = size >= 2 && file[0] == 0xFF && file[1] == 0xFE;
    const bool markBe = size >= 2 && file[0] == 0xFE && file[1] == 0xFF;
    if (form == UnicodeForm::ByMark)
        form = markLe ? UnicodeForm::Utf16Le : markBe ? UnicodeForm::Utf16Be : UnicodeForm::Utf8;
    switch (form) {
    case UnicodeForm::Utf16Le:
        return markLe ? decodeUtf16(file + 2, size - 2, false, out) : decodeUtf16(file, size, false, out);
    case UnicodeForm::Utf16Be:
        return markBe ? decodeUtf16(file + 2, size - 2, true, out) : decodeUtf16(file, size, true, out);
    default:
        if (size >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF)
            return decodeUtf8(file + 3, size - 3, out);
        return decodeUtf8(file, size, out);
    }
}
