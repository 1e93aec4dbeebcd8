/*
 * Converts fixture text to raw bytes and back, with one symbol table serving both directions.
 * linesOf cuts a text at the starts a line table gives and writes each piece with notationOf.
 */
#include "tests/support/notation.h"

namespace {

struct Symbol {
    const char* utf8;
    Bytes bytes;
};

// notationOf picks entries by index, so the order is fixed: CR LF, TAB, space, CR, LF.
const Symbol kSymbols[] = {
    {"\xC2\xB6", {0x0D, 0x0A}},     // ¶
    {"\xE2\x87\xA5", {0x09}},       // ⇥
    {"\xE2\x90\xA3", {0x20}},       // ␣
    {"\xE2\x90\x8D", {0x0D}},       // ␍
    {"\xE2\x90\x8A", {0x0A}},       // ␊
};

} // namespace

Bytes bytesOf(const std::string& notation)
{
    Bytes out;
    size_t k = 0;
    while (k < notation.size()) {
        bool matched = false;
        for (const Symbol& symbol : kSymbols) {
            const std::string utf8 = symbol.utf8;
            if (notation.compare(k, utf8.size(), utf8) == 0) {
                out.insert(out.end(), symbol.bytes.begin(), symbol.bytes.end());
                k += utf8.size();
                matched = true;
                break;
            }
        }
        // No symbol starts here, so one byte is copied unchanged. k advances in both cases, which
        // ends the loop.
        if (!matched)
            out.push_back(static_cast<uint8_t>(notation[k++]));
    }
    return out;
}

std::string notationOf(const uint8_t* bytes, uint32_t length)
{
    std::string out;
    for (uint32_t k = 0; k < length; ++k) {
        const uint8_t b = bytes[k];
        // The pair is tested before a lone CR; otherwise 0D 0A would come out as ␍␊ instead of ¶.
        // The bound on k + 1 keeps a final CR from reading past the end.
        if (b == 0x0D && k + 1 < length && bytes[k + 1] == 0x0A) {
            out += kSymbols[0].utf8;
            ++k;
        } else if (b == 0x09) {
            out += kSymbols[1].utf8;
        } else if (b == 0x20) {
            out += kSymbols[2].utf8;
        } else if (b == 0x0D) {
            out += kSymbols[3].utf8;
        } else if (b == 0x0A) {
            out += kSymbols[4].utf8;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string notationOf(const Bytes& bytes)
{
    return notationOf(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

CharWidthTable uniformWidths(uint32_t width)
{
    CharWidthTable widths;
    for (uint32_t& w : widths.width)
        w = width;
    return widths;
}

std::vector<std::string> linesOf(const LineTable& table, const uint8_t* text, uint32_t length)
{
    std::vector<std::string> lines;
    const uint32_t n = lineCount(table);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t start = lineStart(table, i);
        // The last line has no successor, so it runs to the end of the text.
        const uint32_t end = i + 1 < n ? lineStart(table, i + 1) : length;
        lines.push_back(notationOf(text + start, end - start));
    }
    return lines;
}
