#include "engine/reflow.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kSpace = 0x20;

bool endsSentence(uint8_t b)
{
    // Full stop, !, ?, the Windows-1251 ellipsis, colon, semicolon.
    return b == 0x2E || b == 0x21 || b == 0x3F || b == 0x85 || b == 0x3A || b == 0x3B;
}

// Writes one piece of the text into the room its bound gave it. The rules
// never exceed the bound; a write past it fails rather than spill into the
// next piece. The piece may be joined in place, its text written over its
// own bytes already read: hence memmove.
class RegionWriter {
public:
    RegionWriter(uint8_t* at, uint64_t room) : start_(at), at_(at), end_(at + room) {}

    bool bytes(const uint8_t* from, uint32_t n) { return put(from, n); }
    bool space() { return put(reinterpret_cast<const uint8_t*>(" "), 1); }
    bool crlf() { return put(reinterpret_cast<const uint8_t*>("\r\n"), 2); }
    bool tab() { return put(reinterpret_cast<const uint8_t*>("    "), 4); }
    uint32_t used() const { return uint32_t(at_ - start_); }

private:
    bool put(const uint8_t* from, uint32_t n)
    {
        if (n > uint64_t(end_ - at_))
            return false;
        if (n)
            std::memmove(at_, from, n);
        at_ += n;
        return true;
    }

    uint8_t* start_;
    uint8_t* at_;
    uint8_t* end_;
};

} // namespace

// Most books have no TAB at all: memchr passes over the stretches between
// rare bytes fastest, and a byte found to be frequent is counted plainly.
uint64_t countByte(const uint8_t* from, const uint8_t* to, uint8_t b)
{
    constexpr uint64_t kDense = 256; // bytes between hits below which memchr stops paying
    const uint8_t* at = from;
    uint64_t count = 0;
    while (at < to) {
        const void* hit = std::memchr(at, b, size_t(to - at));
        if (!hit)
            return count;
        ++count;
        at = static_cast<const uint8_t*>(hit) + 1;
        if (count % 1024 == 0 && uint64_t(at - from) < count * kDense)
            return count + uint64_t(std::count(at, to, b));
    }
    return count;
}

namespace {

template <LineEnd kEnd> constexpr uint32_t kEndLength = kEnd == LineEnd::CrLf ? 2 : 1;

template <LineEnd kEnd> bool isLineEnd(const uint8_t* file, uint32_t size, uint32_t at)
{
    if (kEnd == LineEnd::CrLf)
        return at + 1 < size && file[at] == kCr && file[at + 1] == kLf;
    return at < size && file[at] == (kEnd == LineEnd::Lf ? kLf : kCr);
}

// The first line end at or after `at`: where its bytes begin, or `size`.
template <LineEnd kEnd> uint32_t lineEndFrom(const uint8_t* file, uint32_t size, uint32_t at)
{
    while (at < size) {
        const void* hit = std::memchr(file + at, kEnd == LineEnd::Lf ? kLf : kCr, size - at);
        if (!hit)
            return size;
        const uint32_t found = uint32_t(static_cast<const uint8_t*>(hit) - file);
        if (kEnd != LineEnd::CrLf || (found + 1 < size && file[found + 1] == kLf))
            return found;
        at = found + 1;
    }
    return size;
}

// Finds the next TAB and the next line end at or after a position. Both
// are remembered until the reading position passes them, so a long line
// with many TABs is not searched again for its line end at every TAB.
template <LineEnd kEnd> class SegmentScanner {
public:
    // A caller that knows the text has no TAB spares the search for one.
    SegmentScanner(const uint8_t* file, uint32_t size, bool mayHaveTabs)
        : file_(file), size_(size), tab_(size), tabValid_(!mayHaveTabs)
    {
    }

    uint32_t nextTab(uint32_t pos)
    {
        if (tab_ < pos || !tabValid_) {
            const void* hit = std::memchr(file_ + pos, kTab, size_ - pos);
            tab_ = hit ? uint32_t(static_cast<const uint8_t*>(hit) - file_) : size_;
            tabValid_ = true;
        }
        return tab_;
    }

    uint32_t nextLineEnd(uint32_t pos)
    {
        if (end_ < pos || !endValid_) {
            end_ = lineEndFrom<kEnd>(file_, size_, pos);
            endValid_ = true;
        }
        return end_;
    }

private:
    const uint8_t* file_;
    uint32_t size_;
    uint32_t tab_;
    uint32_t end_ = 0;
    bool tabValid_;
    bool endValid_ = false;
};

uint32_t trimSpaces(const uint8_t* file, uint32_t from, uint32_t end)
{
    while (end > from && file[end - 1] == kSpace)
        --end;
    return end;
}

// Joins the lines of [0, to). `to` is the end of the text (`size`) or a
// line start where no paragraph end is pending (see quietCut), followed by
// `size - to` bytes of the next piece that the rules look at.
template <LineEnd kEnd>
bool reflow(const uint8_t* file, uint32_t size, uint32_t to, bool bookStart, bool mayHaveTabs, RegionWriter& out)
{
    constexpr uint32_t kStep = kEndLength<kEnd>;
    SegmentScanner<kEnd> scanner(file, to, mayHaveTabs);
    bool breakPending = false;
    uint32_t pos = 0;

    for (;;) {
        if (pos == to && to != size)
            return true;
        const uint32_t crlf = scanner.nextLineEnd(pos);
        const uint32_t tab = scanner.nextTab(pos);

        if (tab < crlf) {
            if (!out.bytes(file + pos, tab - pos) || !out.tab())
                return false;
            pos = tab + 1;
            continue;
        }

        if (crlf == to) {
            const uint32_t end = trimSpaces(file, pos, to);
            return out.bytes(file + pos, end - pos);
        }

        if (isLineEnd<kEnd>(file, size, crlf + kStep))
            breakPending = true;

        if (crlf == pos) {
            if (!out.crlf())
                return false;
            pos = crlf + kStep;
            continue;
        }

        const uint32_t end = trimSpaces(file, pos, crlf);
        if (!out.bytes(file + pos, end - pos))
            return false;

        const uint32_t next = crlf + kStep;
        bool ok;
        if (breakPending) {
            breakPending = false;
            ok = out.crlf();
        } else if (end == pos && pos == 0 && bookStart) {
            ok = out.space();
        } else if (end > pos && endsSentence(file[end - 1])) {
            ok = out.crlf();
        } else if (next < size && (file[next] == kSpace || file[next] == kTab)) {
            ok = out.crlf();
        } else {
            ok = out.space();
        }
        if (!ok)
            return false;
        pos = next;
    }
}

template <LineEnd kEnd> uint32_t quietCutAt(const uint8_t* bytes, uint32_t length)
{
    constexpr uint32_t kStep = kEndLength<kEnd>;
    uint32_t end = lineEndFrom<kEnd>(bytes, length, 0);
    while (end < length) {
        const uint32_t start = end + kStep;
        end = lineEndFrom<kEnd>(bytes, length, start);
        const uint32_t cut = end + kStep;
        if (end >= length || cut + kLookahead > length)
            return length;
        const bool takesPending = end > start && bytes[end - 1] != kTab;
        if (takesPending && !isLineEnd<kEnd>(bytes, length, cut))
            return cut;
    }
    return length;
}

} // namespace

bool hasCrLfPair(const uint8_t* bytes, uint32_t size)
{
    return lineEndFrom<LineEnd::CrLf>(bytes, size, 0) < size;
}

bool reflowPiece(const ReflowPiece& piece, uint8_t* out, uint64_t room, uint32_t& written)
{
    RegionWriter writer(out, room);
    const uint32_t size = piece.length + piece.lookahead;
    bool ok;
    switch (piece.lineEnd) {
    case LineEnd::Lf:
        ok = reflow<LineEnd::Lf>(piece.bytes, size, piece.length, piece.bookStart, piece.mayHaveTabs, writer);
        break;
    case LineEnd::Cr:
        ok = reflow<LineEnd::Cr>(piece.bytes, size, piece.length, piece.bookStart, piece.mayHaveTabs, writer);
        break;
    default:
        ok = reflow<LineEnd::CrLf>(piece.bytes, size, piece.length, piece.bookStart, piece.mayHaveTabs, writer);
        break;
    }
    written = writer.used();
    return ok;
}

uint32_t quietCut(const uint8_t* bytes, uint32_t length, LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::Lf:
        return quietCutAt<LineEnd::Lf>(bytes, length);
    case LineEnd::Cr:
        return quietCutAt<LineEnd::Cr>(bytes, length);
    default:
        return quietCutAt<LineEnd::CrLf>(bytes, length);
    }
}

void releaseDocumentText(DocumentText& text)
{
    ZeroBuffer buffer = {text.bytes, text.capacity};
    releaseZeroBuffer(buffer);
    text.length = 0;
    text.bytes = nullptr;
    text.capacity = 0;
}
