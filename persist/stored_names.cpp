/*
 * Converts UTF-16 paths and names to the bytes kept in settings and back. Saving tries one
 * Windows-1251 byte for each UTF-16 unit and falls back to marked UTF-8 for the whole name.
 * Loading picks its decoder from the first byte alone, so both directions must agree on the mark.
 */
#include "persist/stored_names.h"

#include <cstdint>

#include "engine/codepages.h"

namespace {

void appendUnit(std::u16string& out, uint32_t cp)
{
    if (cp < 0x10000) {
        out += char16_t(cp);
        return;
    }
    cp -= 0x10000;
    // For U+1F600 the remainder is 0xF600, which gives the pair D83D DE00.
    out += char16_t(0xD800 | cp >> 10);
    out += char16_t(0xDC00 | (cp & 0x3FF));
}

} // namespace

std::string utf8FromUtf16(const std::u16string& text)
{
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        const char16_t unit = text[k];
        if (unit >= 0xD800 && unit < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[k + 1]) - 0xDC00));
            ++k;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf16FromUtf8(const std::string& utf8)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const uint8_t lead = *p;
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so they
        // get -1 like a stray continuation byte.
        int more = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2
                               : lead >= 0xF0 && lead < 0xF5                         ? 3
                                                                                     : -1;
        uint32_t cp = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
        bool ok = more >= 0 && end - p > more;
        for (int k = 1; ok && k <= more; ++k) {
            ok = (p[k] & 0xC0) == 0x80;
            cp = cp << 6 | (p[k] & 0x3F);
        }
        // Overlong three- and four-byte forms fail here. Surrogate values pass on purpose, or an
        // unpaired one would not survive the round trip.
        ok = ok && !(more == 2 && cp < 0x800) && !(more == 3 && (cp < 0x10000 || cp > 0x10FFFF));
        if (!ok) {
            out += char16_t(0xFFFD);
            // Only one byte is skipped, so a valid character right after a broken lead is still
            // read; a cut-off E2 82 gives two U+FFFD.
            ++p;
            continue;
        }
        appendUnit(out, cp);
        p += 1 + more;
    }
    return out;
}

std::string storedNameOf(const std::u16string& name)
{
    std::string bytes(name.size(), '\0');
    // A name that began with a control byte would read as the mark.
    if (!name.empty() && name[0] < 0x20)
        return kUtf8NameMark + utf8FromUtf16(name);
    for (size_t k = 0; k < name.size(); ++k) {
        uint8_t byte = 0;
        // One character outside the code page drops the bytes gathered so far, so the two forms
        // never mix in a name.
        if (!exactCp1251Byte(name[k], byte))
            return kUtf8NameMark + utf8FromUtf16(name);
        bytes[k] = char(byte);
    }
    return bytes;
}

std::u16string nameFromStored(const char* bytes, size_t length)
{
    if (length > 0 && bytes[0] == kUtf8NameMark)
        return utf16FromUtf8(std::string(bytes + 1, length - 1));
    std::u16string out(length, u'\0');
    for (size_t k = 0; k < length; ++k)
        out[k] = char16_t(unicodeOfCp1251(uint8_t(bytes[k])));
    return out;
}

std::u16string nameFromStored(const std::string& bytes)
{
    return nameFromStored(bytes.data(), bytes.size());
}
