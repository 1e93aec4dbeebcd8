/*
 * Converts between Windows-1251 bytes and UTF-16 units, one for one, so lengths stay equal both
 * ways. Widening reads a table of 256 units built once at start; narrowing asks the engine about
 * each unit.
 */
#include "base/wide_text.h"

#include "engine/codepages.h"

namespace {

// Filled before main from the engine's table of the code page.
struct Cp1251Units {
    wchar_t unit[256];
    Cp1251Units()
    {
        for (int byte = 0; byte < 256; ++byte)
            unit[byte] = wchar_t(unicodeOfCp1251(uint8_t(byte)));
    }
};

// Filled by a constructor at start, so initialisers of globals in other source files must not rely
// on the table.
const Cp1251Units gUnits;

} // namespace

const wchar_t (&kCp1251ToUtf16)[256] = gUnits.unit;

std::wstring widenCp1251(const char* bytes, size_t length)
{
    std::wstring wide(length, L'\0');
    widenCp1251(reinterpret_cast<const uint8_t*>(bytes), uint32_t(length), &wide[0]);
    return wide;
}

std::wstring widenCp1251(const char* text)
{
    return widenCp1251(text, std::char_traits<char>::length(text));
}

bool narrowToCp1251(const std::wstring& text, std::string& out)
{
    out.assign(text.size(), '\0');
    for (size_t k = 0; k < text.size(); ++k) {
        uint8_t byte = 0;
        if (!exactCp1251Byte(uint16_t(text[k]), byte)) {
            // One unit without a byte fails the whole text, and the caller gets an empty string,
            // not the part converted so far.
            out.clear();
            return false;
        }
        out[k] = char(byte);
    }
    return true;
}
