// The book's code page, as chosen from the Encoding menu, and the in-place
// conversion of a freshly imported text to Windows-1251.
#pragma once

#include <cstdint>
#include <string>

enum class TextEncoding : uint32_t {
    Ansi = 0,  // Windows-1251, nothing to convert
    Ascii = 1, // DOS code page 866
    Koi8r = 2,
    Utf8 = 3,  // UTF-8, or UTF-16 by its mark or when told so
};

// What the bytes of a Utf8 book are: found from the byte-order mark
// (FF FE, FE FF, else UTF-8), or as another part of the program found it.
enum class UnicodeForm : uint32_t {
    ByMark = 0,
    Utf8 = 1,
    Utf16Le = 2,
    Utf16Be = 3,
};

extern const uint8_t kCp866ToCp1251[256];
extern const uint8_t kKoi8rToCp1251[256];

// Replaces each of the first `length` bytes by its Windows-1251 byte. The
// length never changes, so offsets mean the same place afterwards. `Ansi`
// and unknown values change nothing. A big text is converted in pieces side
// by side as gParallel allows.
void convertCodePage(uint8_t* text, uint32_t length, TextEncoding encoding);

// A text of at least this many bytes is converted two bytes a lookup, from
// a table of every pair made for it (1 MB; the tests move it to convert the
// same text both ways). The table's pairs are read as the x86 reads them,
// the first byte low.
extern uint32_t gPairConversionFrom;

// The Unicode code points of the Windows-1251 bytes 80 to FF, 0 for the
// unassigned 98.
extern const uint16_t kCp1251Upper[128];

// The Windows-1251 byte of a Unicode character, '?' for one it lacks.
uint8_t cp1251ByteOf(uint32_t codePoint);
// A UTF-8 text (the engine's own word lists, written in UTF-8 sources) as
// Windows-1251 bytes, each character through cp1251ByteOf.
std::string cp1251FromUtf8(const char* utf8);
// The Unicode character of a Windows-1251 byte as Windows reads it (the
// unassigned 98 is U+0098).
inline uint16_t unicodeOfCp1251(uint8_t byte)
{
    return byte < 0x80 || byte == 0x98 ? byte : kCp1251Upper[byte - 0x80];
}
// The Windows-1251 byte that is exactly `codePoint`, as Windows converts
// with no best fit (the unassigned 98 is U+0098); false when it has none.
bool exactCp1251Byte(uint32_t codePoint, uint8_t& byte);
// Appends a code point to `out` as UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint);

// What decodeUnicode wrote, with the bytes among it that make the joined
// text longer than the decoded one.
struct DecodedText {
    uint32_t length;
    uint32_t tabs;
    uint32_t lineFeeds;
    uint32_t carriageReturns;
};

// Decodes a Unicode book into Windows-1251, dropping a byte-order mark at
// its start. Each malformed UTF-8 sequence gives one '?' per maximal
// subpart, each unpaired UTF-16 surrogate or odd last byte one '?'. `out`
// must hold `size` bytes, which the result never exceeds; up to 8 bytes
// past the result may be overwritten too, never beyond `size`.
// In place, `out` may be `file` or lie below it in the same buffer and the
// result is the same, as no byte is written before every byte of the book
// it overwrites has been read; the book's own bytes past the result may
// then be overwritten too.
DecodedText decodeUnicode(const uint8_t* file, uint32_t size, UnicodeForm form, uint8_t* out);

// The import decodes a big book in pieces of its own choosing. The form a
// book's payload is in, never ByMark, and the length of the mark before it.
struct UnicodePayload {
    UnicodeForm form;
    uint32_t markLength;
};
UnicodePayload unicodePayloadOf(const uint8_t* head, uint32_t headLength, UnicodeForm form);

// How many bytes at the start of `next` go with the piece before it so that
// each decodes on its own: UTF-8 continuation bytes, or UTF-16 units while
// the one before is the first half of a surrogate pair (`before` holds the
// two bytes ahead of `next`). Pieces of UTF-16 start at even offsets.
uint32_t unicodeSeamShift(UnicodeForm form, const uint8_t (&before)[2], const uint8_t* next, uint32_t nextLength);

// Decodes one such piece of a payload, as decodeUnicode does a whole book.
DecodedText decodeUnicodePiece(UnicodeForm form, const uint8_t* in, uint32_t size, uint8_t* out);
