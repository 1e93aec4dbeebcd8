// libFuzzer target: any bytes as a book, through import, conversion, layout
// and the preparation of every line, checking what the painting relies on.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/codepages.h"
#include "engine/document_text.h"
#include "engine/justify.h"
#include "engine/line_table.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first bytes choose the encoding, the width and the font.
    if (size < 4)
        return 0;
    const TextEncoding encoding = static_cast<TextEncoding>(data[0] % 3);
    const uint32_t widthLimit = data[1] * 4u;
    const uint8_t fontSeed = data[2];
    const uint8_t zeroWidthByte = data[3];
    data += 4;
    size -= 4;

    CharWidthTable widths;
    for (uint32_t b = 0; b < 256; ++b)
        widths.width[b] = 1 + (b * 7 + fontSeed) % 23;
    widths.width[zeroWidthByte] = 0;

    ImportResult imported = importText(size ? data : nullptr, uint32_t(size));
    require(imported.ok);
    DocumentText& text = imported.text;
    require(text.length < text.capacity);
    for (uint32_t k = 0; k < text.length; ++k)
        require(text.bytes[k] != 0x09);
    convertCodePage(text.bytes, text.length, encoding);

    LineTable table = layoutLines(text.bytes, text.length, widths, widthLimit);
    require(table.cells != nullptr);
    const uint32_t n = lineCount(table);
    require(n >= 1 && lineStart(table, 0) == 0 && table.cells[1 + n] == 0);

    AdvanceArray advances;
    require(initAdvanceArray(advances));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t start = lineStart(table, i);
        require(start <= text.length);
        if (i + 1 < n)
            require(lineStart(table, i + 1) > start);
        const ScreenLine line = screenLine(table, text, i);
        const uint32_t drawn = prepareLine(text.bytes + line.start, line.length, line.endsParagraph,
                                           int32_t(widthLimit), widths, advances);
        require(drawn <= line.length);
        int64_t sum = 0;
        bool gap = false;
        for (uint32_t k = 0; k < drawn; ++k) {
            sum += advances.entries[k];
            gap = gap || (k > 0 && text.bytes[line.start + k] == 0x20 && text.bytes[line.start + k - 1] != 0x20);
        }
        bool stretched = false;
        for (uint32_t k = 0; k < drawn; ++k)
            stretched = stretched || advances.entries[k] != int32_t(widths.width[text.bytes[line.start + k]]);
        // A stretched line always ends on the right margin.
        if (stretched)
            require(sum == int64_t(widthLimit));
    }
    releaseAdvanceArray(advances);
    releaseLineTable(table);
    releaseDocumentText(text);
    return 0;
}
