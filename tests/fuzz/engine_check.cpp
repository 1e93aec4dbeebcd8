/*
 * Turns any bytes into page settings and a book, and looks for broken promises in the engine's
 * results. engineFault takes four bytes as settings, imports the rest and calls the helpers in
 * turn: the import in small blocks, each line of a one-thread layout, the layout on several
 * threads and by pairs, and last a search. The one-thread table is the reference for the other two
 * layouts. The first fault ends the checking and comes back as a sentence, "" meaning none.
 * Helpers that change a global setting restore it before they return.
 */
#include "tests/fuzz/engine_check.h"

#include "engine/codepages.h"
#include "engine/document_text.h"
#include "engine/justify.h"
#include "engine/line_table.h"
#include "engine/parallel.h"
#include "engine/search.h"

#include <cstring>

namespace {

std::string lineFault(const DocumentText& text, const CharWidthTable& widths, uint32_t widthLimit,
                      const LineTable& table, AdvanceArray& advances)
{
    // Cell 0 is not a start: the n starts follow it and the closing 0 is cell 1 + n, so a table of
    // one line ends at cells[2].
    const uint32_t n = lineCount(table);
    if (n < 1 || lineStart(table, 0) != 0 || table.cells[1 + n] != 0)
        return "the line table is not n starts from 0 and a terminating 0";
    for (uint32_t i = 0; i < n; ++i) {
        // A start equal to the length is allowed, which leaves room for a last line without bytes,
        // as in an empty text. With the rising order checked next, no other line can be empty.
        const uint32_t start = lineStart(table, i);
        if (start > text.length)
            return "line " + std::to_string(i) + " starts past the text";
        if (i + 1 < n && lineStart(table, i + 1) <= start)
            return "line " + std::to_string(i + 1) + " does not start after line " + std::to_string(i);
        const ScreenLine line = screenLine(table, text, i);
        const uint32_t drawn = prepareLine(text.bytes + line.start, line.length, line.endsParagraph,
                                           int32_t(widthLimit), widths, advances);
        // Must come before the loop below, which reads the text and the advances up to drawn.
        if (drawn > line.length)
            return "line " + std::to_string(i) + " draws more bytes than it has";
        // 64 bits, so that the sum of many 32-bit advances cannot overflow.
        int64_t sum = 0;
        // Set once any byte's advance differs from its own width. Lines left at their natural
        // widths may end short of the margin, and their sum is not checked.
        bool stretched = false;
        for (uint32_t k = 0; k < drawn; ++k) {
            sum += advances.entries[k];
            stretched = stretched || advances.entries[k] != int32_t(widths.width[text.bytes[line.start + k]]);
        }
        // A stretched line always ends on the right margin.
        if (stretched && sum != int64_t(widthLimit))
            return "stretched line " + std::to_string(i) + " is " + std::to_string(sum) + " pixels wide, not " +
                   std::to_string(widthLimit);
    }
    return "";
}

LineTable layoutOnThreads(const DocumentText& text, const CharWidthTable& widths, uint32_t widthLimit,
                          unsigned threads)
{
    // The setting is changed for this one call only. The table goes to the caller, who must
    // release it. Null cells mean that the layout failed.
    const ParallelSettings saved = gParallel;
    gParallel = {threads, 0};
    LineTable table = layoutLines(text.bytes, text.length, widths, widthLimit);
    gParallel = saved;
    return table;
}

// A big book is laid out in pieces; these must join into the one-thread
// table, the terminating 0 and the capacity included.
std::string piecesFault(const DocumentText& text, const CharWidthTable& widths, uint32_t widthLimit,
                        const LineTable& table, unsigned threads)
{
    LineTable pieces = layoutOnThreads(text, widths, widthLimit, threads);
    if (pieces.cells == nullptr)
        return "layoutLines on " + std::to_string(threads) + " threads failed";
    // cells[0] is taken as the number of bytes after it, and the 4 adds the cell itself. It is
    // compared first because memcmp takes its length from one table and reads both.
    const bool same = pieces.capacity == table.capacity && pieces.cells[0] == table.cells[0] &&
                      std::memcmp(pieces.cells, table.cells, table.cells[0] + 4) == 0;
    releaseLineTable(pieces);
    return same ? "" : "the layout on " + std::to_string(threads) + " threads is not the one-thread table";
}

// Measured two bytes a lookup, as a big text is, the layout is the one
// measured byte by byte.
std::string pairsFault(const DocumentText& text, const CharWidthTable& widths, uint32_t widthLimit,
                       const LineTable& table)
{
    const uint32_t saved = gPairWidthsFrom;
    // From 0 bytes on, so that even the shortest input is measured by pairs.
    gPairWidthsFrom = 0;
    LineTable pairs = layoutOnThreads(text, widths, widthLimit, 1);
    gPairWidthsFrom = saved;
    if (pairs.cells == nullptr)
        return "layoutLines by pairs failed";
    const bool same = pairs.capacity == table.capacity && pairs.cells[0] == table.cells[0] &&
                      std::memcmp(pairs.cells, table.cells, table.cells[0] + 4) == 0;
    releaseLineTable(pairs);
    return same ? "" : "the layout by pairs is not the one byte by byte";
}

// Read a few bytes at a time, each block of a Unicode book decoded as it
// comes, the book gives the same text.
std::string blocksFault(const uint8_t* data, size_t size, TextEncoding encoding, UnicodeForm form,
                        const DocumentText& text, uint32_t block)
{
    const uint32_t saved = gImportBlock;
    gImportBlock = block;
    ImportResult again = importText(size ? data : nullptr, uint32_t(size), encoding, form);
    gImportBlock = saved;
    if (!again.ok)
        return "importText in blocks of " + std::to_string(block) + " failed";
    // The lengths are compared first, so memcmp stays inside both texts.
    const bool same =
        again.text.length == text.length && std::memcmp(again.text.bytes, text.bytes, text.length) == 0;
    releaseDocumentText(again.text);
    return same ? "" : "read in blocks of " + std::to_string(block) + " bytes, the text is another";
}

// A piece of the text searched for, folded and as it is: it is found where
// it stands, and nothing earlier is found that is no match.
std::string searchFault(const DocumentText& text, uint32_t seed)
{
    if (text.length == 0)
        return "";
    // The factor spreads neighbouring seeds over the text. The product wraps at 32 bits before the
    // remainder is taken: seed 1 in a text of 100 bytes gives 61.
    const uint32_t at = seed * 2654435761u % text.length;
    // From 1 to 24 bytes, cut at the end of the text: seed 30 asks for 7 but gets 3 when only 3
    // are left.
    const uint32_t size = 1 + seed % 24 < text.length - at ? 1 + seed % 24 : text.length - at;
    uint32_t first = at;
    // A match is expected to start at the piece's first byte that is not blank. If first reaches
    // at + size, the piece is nothing but blanks, the one case in which compileQuery may refuse
    // it.
    while (first < at + size && isSearchBlank(text.bytes[first]))
        ++first;
    for (bool matchCase : {false, true}) {
        SearchQuery query;
        if (!compileQuery(text.bytes + at, size, matchCase, query))
            return first == at + size ? "" : "a piece with letters was refused as a query";
        // With the range ending at first + 1, the last match must be the piece itself. An earlier
        // one would mean it was missed.
        const TextMatch last = findLast(query, text.bytes, text.length, 0, first + 1);
        if (!last.found || last.start != first)
            return "the piece at " + std::to_string(first) + " is not found where it stands";
        // The same letters may also stand earlier in the text, so a smaller start is right and
        // only a later one is a fault.
        const TextMatch earliest = findFirst(query, text.bytes, text.length, 0, text.length);
        if (!earliest.found || earliest.start > first || earliest.start + earliest.length > text.length)
            return "the first match is past the piece or past the text";
        // The text holds at least this one match, so the search must find something even if
        // nothing follows the piece, by going round to the start.
        const SearchResult round = searchForward(query, text.bytes, text.length, last.start + last.length);
        if (!round.match.found)
            return "going on from the piece finds nothing";
    }
    return "";
}

} // namespace

std::string engineFault(const uint8_t* data, size_t size)
{
    // Too short to hold the four settings bytes: there is no book to check, so it passes.
    if (size < 4)
        return "";
    // The low two bits choose the encoding, the next two how a Unicode book
    // is told to be read.
    const TextEncoding encoding = static_cast<TextEncoding>(data[0] % 4);
    const UnicodeForm form = static_cast<UnicodeForm>(data[0] / 4 % 4);
    // From 0 to 1020 pixels in steps of 4, so a page with no width at all is tried too.
    const uint32_t widthLimit = data[1] * 4u;
    const uint8_t fontSeed = data[2];
    const uint8_t zeroWidthByte = data[3];
    data += 4;
    size -= 4;

    CharWidthTable widths;
    // Widths run from 1 to 23. With a fontSeed of 10, byte 65 gets 1 + 465 % 23 = 6. The one zero
    // width is set after the loop, which would otherwise overwrite it.
    for (uint32_t b = 0; b < 256; ++b)
        widths.width[b] = 1 + (b * 7 + fontSeed) % 23;
    widths.width[zeroWidthByte] = 0;

    ImportResult imported = importText(size ? data : nullptr, uint32_t(size), encoding, form);
    if (!imported.ok)
        return "importText failed";
    // A reference into the import result. From here on, faults are kept in a variable instead of
    // returned, so that each path reaches the release at the end.
    DocumentText& text = imported.text;
    std::string fault;
    // At least one byte of the buffer must stay free behind the text.
    if (text.length >= text.capacity)
        fault = "the text fills its buffer";
    else if (imported.fileSize != size)
        fault = "the file size is not the book's";
    for (uint32_t k = 0; fault.empty() && k < text.length; ++k) {
        if (text.bytes[k] == 0x09)
            fault = "a TAB is left at " + std::to_string(k);
    }
    if (fault.empty())
        fault = blocksFault(data, size, encoding, form, text, 16 + fontSeed % 48);
    if (fault.empty()) {
        LineTable table = layoutOnThreads(text, widths, widthLimit, 1);
        AdvanceArray advances;
        if (table.cells == nullptr)
            fault = "layoutLines failed";
        else if (!initAdvanceArray(advances))
            fault = "initAdvanceArray failed";
        else {
            fault = lineFault(text, widths, widthLimit, table, advances);
            releaseAdvanceArray(advances);
            // The thread count runs from 2 to kMaxWorkThreads, as the remainder is at most
            // kMaxWorkThreads - 2. One thread would only repeat the reference.
            if (fault.empty())
                fault = piecesFault(text, widths, widthLimit, table, 2 + fontSeed % (kMaxWorkThreads - 1));
            if (fault.empty())
                fault = pairsFault(text, widths, widthLimit, table);
        }
        // The table may exist even if the advance array could not be made, so its release hangs on
        // the cells and not on the fault.
        if (table.cells != nullptr)
            releaseLineTable(table);
    }
    if (fault.empty())
        fault = searchFault(text, uint32_t(fontSeed) * 256 + zeroWidthByte);
    releaseDocumentText(text);
    return fault;
}
