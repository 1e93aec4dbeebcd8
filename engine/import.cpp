// The import of a book: its bytes read straight into the buffer its text
// ends in, cut into pieces that are decoded and joined side by side, each
// in place, then moved down into one text. The file is never held whole
// beside the text: only the blocks being read are.
#include "engine/document_text.h"

#include <algorithm>
#include <cstring>

#include "engine/parallel.h"
#include "engine/reflow.h"
#include "engine/zero_buffer.h"

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

// The decoder may write this far past its text.
constexpr uint32_t kDecoderSpill = 8;

// One stretch of the book in the buffer, and what the import learns of it.
struct Segment {
    uint64_t at; // where its bytes lie in the buffer
    uint32_t length;
    uint32_t fileFrom; // where they were read from
    uint64_t tabs;
    uint64_t bareEnds;
    uint32_t lineFeeds;
    uint32_t carriageReturns;
    bool crLfPair;
    bool anyCr;
    bool anyLf;
    bool readOk;
    // Where the piece that begins here is joined to, and what it wrote.
    uint64_t outAt;
    uint32_t written;
    bool joined;
};

struct Book {
    BookSource* source;
    uint32_t size;
    ZeroBuffer buffer;
    Segment segments[kMaxWorkThreads];
    unsigned count;
    uint64_t touched; // the buffer holds nothing but zeros from here on
    uint32_t length;  // of the joined text
    bool noMemory;
};

// Each segment of a big book is read with room before it: the room its
// piece grows into when joined in place, and into which the next piece's
// first line goes when the cut is moved to a line start.
uint64_t gapFor(uint32_t size, unsigned pieces)
{
    if (pieces == 1)
        return kImportSlack;
    return std::max<uint64_t>(kImportSlack, size / pieces / 32);
}

bool planBook(Book& book)
{
    const uint32_t size = book.size;
    const unsigned pieces = piecesFor(size);
    const uint64_t gap = gapFor(size, pieces);
    // Even cuts keep UTF-16 units whole.
    for (unsigned k = 0; k < pieces; ++k) {
        const uint32_t from = uint32_t(uint64_t(size) * k / pieces) & ~1u;
        const uint32_t to = k + 1 == pieces ? size : uint32_t(uint64_t(size) * (k + 1) / pieces) & ~1u;
        Segment& segment = book.segments[k];
        segment = {};
        segment.at = from + (k + 1) * gap;
        segment.length = to - from;
        segment.fileFrom = from;
    }
    book.count = pieces;
    const uint64_t capacity = uint64_t(size) + pieces * gap + (pieces == 1 ? 0 : kImportSlack);
    book.touched = std::min<uint64_t>(capacity, uint64_t(size) + pieces * gap + kDecoderSpill);
    book.noMemory = !allocZeroBuffer(book.buffer, capacity);
    return !book.noMemory;
}

// What a single-byte book's line ends and TABs are, learnt from each block
// while it is fresh in the cache: the pair search stops at the first pair.
void learnBlock(const uint8_t* block, uint32_t n, bool first, Segment& segment)
{
    segment.tabs += countByte(block, block + n, kTab);
    if (!segment.crLfPair) {
        // One byte back: a pair may straddle two blocks.
        const uint8_t* from = first ? block : block - 1;
        segment.crLfPair = hasCrLfPair(from, uint32_t(block + n - from));
        segment.anyCr = segment.anyCr || segment.crLfPair || std::memchr(block, kCr, n);
    }
    if (!segment.anyLf && std::memchr(block, kLf, n))
        segment.anyLf = true;
}

void readSegment(Book& book, Segment& segment, bool learn)
{
    uint8_t* to = book.buffer.bytes + segment.at;
    segment.readOk = true;
    for (uint32_t done = 0; done < segment.length;) {
        // The last two blocks' worth a quarter block at a time: the view
        // read from is held beside a text then nearly whole.
        const uint32_t left = segment.length - done;
        const uint32_t block = left > 2 * uint64_t(gImportBlock) ? gImportBlock : std::max(gImportBlock / 4, 1u);
        const uint32_t n = std::min(block, left);
        if (!book.source->read(segment.fileFrom + done, n, to + done)) {
            segment.readOk = false;
            return;
        }
        if (learn)
            learnBlock(to + done, n, done == 0, segment);
        done += n;
    }
}

// Where a chunk of a Unicode payload is cut so that what follows decodes
// afresh: in UTF-8 before the last byte that is no continuation byte when
// it is among the last four (after three continuation bytes no character
// goes on), in UTF-16 before an odd last byte and a last unit that is the
// first half of a pair.
uint32_t streamCut(UnicodeForm form, const uint8_t* in, uint32_t n)
{
    if (form == UnicodeForm::Utf16Le || form == UnicodeForm::Utf16Be) {
        uint32_t cut = n & ~1u;
        const uint8_t high = cut < 2 ? 0 : form == UnicodeForm::Utf16Le ? in[cut - 1] : in[cut - 2];
        if ((high & 0xFC) == 0xD8)
            cut -= 2;
        return cut;
    }
    uint32_t c = n;
    while (c > 0 && n - c < 3 && (in[c - 1] & 0xC0) == 0x80)
        --c;
    if (c == 0)
        return 0;
    return (in[c - 1] & 0xC0) == 0x80 ? n : c - 1;
}

// A Unicode book on one thread: each block is decoded as soon as it is
// read, from a buffer of its own into the text's, while it is in the cache;
// the book's bytes are never held whole beside its text.
bool readAndDecode(Book& book, UnicodeForm& form)
{
    Segment& segment = book.segments[0];
    // 1 MB at a time: the block read and the view it is read from are all
    // the process holds beside the text (4 MB each made the peak 2.3 MB
    // larger for a 50 MB book), and the decoding reads it from the cache.
    const uint32_t block = std::max<uint32_t>(std::min<uint32_t>(gImportBlock, 1u << 20), 16);
    ZeroBuffer scratch;
    if (!allocZeroBuffer(scratch, uint64_t(std::min(block, book.size)) + 8)) {
        book.noMemory = true;
        return false;
    }
    uint8_t* out = book.buffer.bytes + segment.at;
    DecodedText total = {};
    uint32_t carry = 0;
    segment.readOk = true;
    for (uint32_t done = 0; done < book.size;) {
        const uint32_t n = std::min(block, book.size - done);
        if (!book.source->read(done, n, scratch.bytes + carry)) {
            segment.readOk = false;
            break;
        }
        uint32_t from = 0;
        if (done == 0) {
            const UnicodePayload payload = unicodePayloadOf(scratch.bytes, n, form);
            form = payload.form;
            from = payload.markLength;
        }
        done += n;
        const uint32_t have = carry + n;
        const uint32_t cut = done == book.size ? have : from + streamCut(form, scratch.bytes + from, have - from);
        const DecodedText decoded = decodeUnicodePiece(form, scratch.bytes + from, cut - from, out + total.length);
        total.length += decoded.length;
        total.tabs += decoded.tabs;
        total.lineFeeds += decoded.lineFeeds;
        total.carriageReturns += decoded.carriageReturns;
        carry = have - cut;
        std::memmove(scratch.bytes, scratch.bytes + cut, carry);
    }
    releaseZeroBuffer(scratch);
    segment.length = total.length;
    segment.tabs = total.tabs;
    segment.lineFeeds = total.lineFeeds;
    segment.carriageReturns = total.carriageReturns;
    // The decoder may have written a few bytes past its text; nothing above.
    book.touched = std::min<uint64_t>(book.buffer.capacity, segment.at + total.length + kDecoderSpill);
    return segment.readOk;
}

bool readBook(Book& book, bool learn)
{
    auto read = [&book, learn](unsigned k) { readSegment(book, book.segments[k], learn); };
    forEachPiece(book.count, read);
    for (unsigned k = 0; k < book.count; ++k)
        if (!book.segments[k].readOk)
            return false;
    return true;
}

uint8_t firstByte(const Book& book, const Segment& segment)
{
    return book.buffer.bytes[segment.at];
}

uint8_t lastByte(const Book& book, const Segment& segment)
{
    return book.buffer.bytes[segment.at + segment.length - 1];
}

// A CR at the end of one non-empty segment and an LF at the start of the
// next make a pair too.
bool pairAcrossSegments(const Book& book)
{
    const Segment* before = nullptr;
    for (unsigned k = 0; k < book.count; ++k) {
        const Segment& segment = book.segments[k];
        if (segment.length == 0)
            continue;
        if (before && lastByte(book, *before) == kCr && firstByte(book, segment) == kLf)
            return true;
        before = &segment;
    }
    return false;
}

LineEnd lineEndOfSingleByte(const Book& book)
{
    bool anyCr = false, anyLf = false;
    for (unsigned k = 0; k < book.count; ++k) {
        const Segment& segment = book.segments[k];
        if (segment.crLfPair)
            return LineEnd::CrLf;
        anyCr = anyCr || segment.anyCr;
        anyLf = anyLf || segment.anyLf;
    }
    if (anyCr && anyLf && pairAcrossSegments(book))
        return LineEnd::CrLf;
    return anyLf ? LineEnd::Lf : anyCr ? LineEnd::Cr : LineEnd::CrLf;
}

LineEnd lineEndOfDecoded(const Book& book)
{
    uint64_t lineFeeds = 0, carriageReturns = 0;
    for (unsigned k = 0; k < book.count; ++k) {
        lineFeeds += book.segments[k].lineFeeds;
        carriageReturns += book.segments[k].carriageReturns;
    }
    if (carriageReturns == 0)
        return lineFeeds != 0 ? LineEnd::Lf : LineEnd::CrLf;
    if (lineFeeds == 0)
        return LineEnd::Cr;
    for (unsigned k = 0; k < book.count; ++k) {
        const Segment& segment = book.segments[k];
        if (hasCrLfPair(book.buffer.bytes + segment.at, segment.length))
            return LineEnd::CrLf;
    }
    return pairAcrossSegments(book) ? LineEnd::CrLf : LineEnd::Lf;
}

void countBareEnds(Book& book, LineEnd lineEnd)
{
    if (lineEnd == LineEnd::CrLf)
        return;
    const uint8_t bare = lineEnd == LineEnd::Lf ? kLf : kCr;
    auto count = [&book, bare](unsigned k) {
        Segment& segment = book.segments[k];
        const uint8_t* from = book.buffer.bytes + segment.at;
        segment.bareEnds = countByte(from, from + segment.length, bare);
    };
    forEachPiece(book.count, count);
}

// Moves the first `n` bytes of `from` to the end of `to`, the segment
// before it, with what they count.
void moveHead(Book& book, Segment& to, Segment& from, uint32_t n, LineEnd lineEnd, bool counted)
{
    if (n == 0)
        return;
    uint8_t* bytes = book.buffer.bytes;
    if (counted) {
        const uint8_t* head = bytes + from.at;
        const uint64_t tabs = countByte(head, head + n, kTab);
        uint64_t bare = 0;
        if (lineEnd != LineEnd::CrLf)
            bare = countByte(head, head + n, lineEnd == LineEnd::Lf ? kLf : kCr);
        from.tabs -= tabs;
        from.bareEnds -= bare;
        to.tabs += tabs;
        to.bareEnds += bare;
    }
    std::memmove(bytes + to.at + to.length, bytes + from.at, n);
    to.length += n;
    from.at += n;
    from.length -= n;
}

// Drops the byte-order mark from the front of the book's bytes, wherever
// the cuts put them.
uint32_t dropMark(Book& book, UnicodeForm& form)
{
    uint8_t head[4] = {};
    uint32_t headLength = 0;
    for (unsigned k = 0; k < book.count && headLength < sizeof head; ++k) {
        const Segment& segment = book.segments[k];
        for (uint32_t i = 0; i < segment.length && headLength < sizeof head; ++i)
            head[headLength++] = book.buffer.bytes[segment.at + i];
    }
    const UnicodePayload payload = unicodePayloadOf(head, headLength, form);
    form = payload.form;
    uint32_t mark = payload.markLength;
    for (unsigned k = 0; k < book.count && mark; ++k) {
        Segment& segment = book.segments[k];
        const uint32_t n = std::min(mark, segment.length);
        segment.at += n;
        segment.length -= n;
        mark -= n;
    }
    return payload.markLength;
}

// Each cut is moved to a place where decoding can start afresh, then every
// piece is decoded where it lies: its text is never longer than its bytes.
void decodeBook(Book& book, UnicodeForm form)
{
    unsigned last = 0; // the last segment that keeps bytes of its own
    for (unsigned k = 1; k < book.count; ++k) {
        Segment& before = book.segments[last];
        Segment& segment = book.segments[k];
        if (segment.length == 0)
            continue;
        uint8_t tail[2] = {};
        const bool anyBefore = before.length >= 2;
        if (anyBefore)
            std::memcpy(tail, book.buffer.bytes + before.at + before.length - 2, 2);
        const uint32_t shift =
            anyBefore || form == UnicodeForm::Utf8
                ? unicodeSeamShift(form, tail, book.buffer.bytes + segment.at, segment.length)
                : 0;
        moveHead(book, before, segment, shift, LineEnd::CrLf, false);
        if (segment.length != 0)
            last = k;
    }
    auto decode = [&book, form](unsigned k) {
        Segment& segment = book.segments[k];
        uint8_t* bytes = book.buffer.bytes + segment.at;
        const DecodedText decoded = decodeUnicodePiece(form, bytes, segment.length, bytes);
        segment.length = decoded.length;
        segment.tabs = decoded.tabs;
        segment.lineFeeds = decoded.lineFeeds;
        segment.carriageReturns = decoded.carriageReturns;
    };
    forEachPiece(book.count, decode);
}

struct JoinWork {
    Book* book;
    uint8_t* out;
    unsigned pieces[kMaxWorkThreads];
    unsigned count;
    LineEnd lineEnd;
    TextEncoding encoding;
};

uint64_t growthOf(const Segment& segment)
{
    return 3 * segment.tabs + segment.bareEnds;
}

void joinOne(JoinWork& work, unsigned i)
{
    Book& book = *work.book;
    Segment& segment = book.segments[work.pieces[i]];
    const bool last = i + 1 == work.count;
    const ReflowPiece piece = {book.buffer.bytes + segment.at, segment.length, last ? 0 : kLookahead,
                               i == 0,  segment.tabs != 0,    work.lineEnd};
    segment.joined =
        reflowPiece(piece, work.out + segment.outAt, uint64_t(segment.length) + growthOf(segment), segment.written);
    if (segment.joined)
        convertCodePage(work.out + segment.outAt, segment.written, work.encoding);
}

// Cuts the book into pieces at quiet line starts, joins them side by side,
// in place when each one's growth fits the room before it, else into a new
// buffer of the text's exact bound, and moves them down into one text.
bool joinBook(Book& book, LineEnd lineEnd, TextEncoding encoding, uint64_t sizeForCapacity)
{
    JoinWork work = {&book, book.buffer.bytes, {}, 0, lineEnd, encoding};
    uint8_t* bytes = book.buffer.bytes;

    work.pieces[work.count++] = 0;
    for (unsigned k = 1; k < book.count; ++k) {
        Segment& before = book.segments[work.pieces[work.count - 1]];
        Segment& segment = book.segments[k];
        const uint32_t cut = quietCut(bytes + segment.at, segment.length, lineEnd);
        moveHead(book, before, segment, cut, lineEnd, true);
        if (segment.length != 0)
            work.pieces[work.count++] = k;
    }

    bool inPlace = true;
    uint64_t bound = 0;
    for (unsigned i = 0; i < work.count; ++i) {
        Segment& segment = book.segments[work.pieces[i]];
        if (i == 0) {
            segment.outAt = 0;
        } else {
            const Segment& before = book.segments[work.pieces[i - 1]];
            const uint64_t end = before.at + before.length;
            std::memcpy(bytes + end, bytes + segment.at, kLookahead);
            segment.outAt = end + kLookahead;
        }
        inPlace = inPlace && growthOf(segment) + kHeadroom <= segment.at - segment.outAt;
        bound += segment.length + growthOf(segment);
    }

    ZeroBuffer fresh = {};
    if (!inPlace) {
        // Too many TABs or bare line ends to join in place: the text gets
        // a buffer of its exact bound, and the bytes go when it is made.
        if (!allocZeroBuffer(fresh, bound + kImportSlack)) {
            book.noMemory = true;
            return false;
        }
        work.out = fresh.bytes;
        uint64_t outAt = 0;
        for (unsigned i = 0; i < work.count; ++i) {
            Segment& segment = book.segments[work.pieces[i]];
            segment.outAt = outAt;
            outAt += segment.length + growthOf(segment);
        }
    }

    auto join = [&work](unsigned i) { joinOne(work, i); };
    forEachPiece(work.count, join);

    uint64_t length = 0;
    uint64_t touched = inPlace ? book.touched : 0;
    bool ok = true;
    for (unsigned i = 0; i < work.count; ++i) {
        const Segment& segment = book.segments[work.pieces[i]];
        ok = ok && segment.joined;
        if (!ok)
            break;
        touched = std::max(touched, segment.outAt + segment.written);
        if (segment.outAt != length)
            std::memmove(work.out + length, work.out + segment.outAt, segment.written);
        length += segment.written;
    }
    if (!ok) {
        releaseZeroBuffer(fresh);
        return false;
    }
    // What the reading and the moves left behind the text goes back to zero.
    if (touched > length)
        std::memset(work.out + length, 0, size_t(touched - length));
    if (!inPlace) {
        releaseZeroBuffer(book.buffer);
        book.buffer = fresh;
    }
    book.length = uint32_t(length);

    // The room the cuts needed is given back.
    const uint64_t wanted = std::max(sizeForCapacity, length) + kImportSlack;
    if (book.buffer.capacity > wanted)
        shrinkZeroBuffer(book.buffer, wanted);
    return true;
}

ImportResult resultOf(Book& book, bool ok)
{
    ImportResult result = {};
    result.fileSize = book.size;
    if (!ok) {
        releaseZeroBuffer(book.buffer);
        result.noMemory = book.noMemory;
        return result;
    }
    result.text.bytes = book.buffer.bytes;
    result.text.length = book.length;
    result.text.capacity = book.buffer.capacity;
    result.ok = true;
    return result;
}

// Bytes already in memory, read by copying.
class MemorySource : public BookSource {
public:
    explicit MemorySource(const uint8_t* bytes) : bytes_(bytes) {}
    bool read(uint32_t offset, uint32_t size, uint8_t* to) override
    {
        std::memcpy(to, bytes_ + offset, size);
        return true;
    }

private:
    const uint8_t* bytes_;
};

} // namespace

uint32_t gImportBlock = kReadBlock;

ImportResult importBook(BookSource& source, uint32_t size, TextEncoding encoding, UnicodeForm form)
{
    Book book = {};
    book.source = &source;
    book.size = size;
    if (size == 0) {
        ImportResult result = {};
        result.ok = allocZeroBuffer(book.buffer, kImportSlack);
        result.noMemory = !result.ok;
        result.text = {book.buffer.bytes, 0, book.buffer.capacity};
        return result;
    }
    if (!planBook(book))
        return resultOf(book, false);

    const bool unicode = encoding == TextEncoding::Utf8;
    const bool streamed = unicode && book.count == 1;
    if (!(streamed ? readAndDecode(book, form) : readBook(book, !unicode)))
        return resultOf(book, false);

    LineEnd lineEnd;
    if (unicode) {
        if (!streamed) {
            dropMark(book, form);
            decodeBook(book, form);
        }
        lineEnd = lineEndOfDecoded(book);
        for (unsigned k = 0; k < book.count; ++k) {
            Segment& segment = book.segments[k];
            segment.bareEnds = lineEnd == LineEnd::Lf   ? segment.lineFeeds
                               : lineEnd == LineEnd::Cr ? segment.carriageReturns
                                                        : 0;
        }
        encoding = TextEncoding::Ansi;
    } else {
        lineEnd = lineEndOfSingleByte(book);
        countBareEnds(book, lineEnd);
    }
    return resultOf(book, joinBook(book, lineEnd, encoding, size));
}

ImportResult importText(const uint8_t* file, uint32_t size)
{
    return importText(file, size, TextEncoding::Ansi);
}

ImportResult importText(const uint8_t* file, uint32_t size, TextEncoding encoding, UnicodeForm form)
{
    MemorySource source(file);
    return importBook(source, size, encoding, form);
}
