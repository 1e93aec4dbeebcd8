#include "engine/document_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/zero_buffer.h"

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kSpace = 0x20;

// A single space, a CR LF or the four spaces of a TAB reserve this much.
constexpr uint32_t kSmallAppend = 100;

bool endsSentence(uint8_t b)
{
    // Full stop, !, ?, the Windows-1251 ellipsis, colon, semicolon.
    return b == 0x2E || b == 0x21 || b == 0x3F || b == 0x85 || b == 0x3A || b == 0x3B;
}

class Appender {
public:
    // A fixed buffer never moves: the text being joined may lie in it.
    Appender(ZeroBuffer& buffer, bool growable) : buffer_(buffer), growable_(growable) {}

    bool bytes(const uint8_t* from, uint32_t n)
    {
        if (!reserve(n))
            return false;
        if (n)
            std::memmove(buffer_.bytes + used_, from, n);
        used_ += n;
        return true;
    }

    bool small(const char* from, uint32_t n)
    {
        if (!reserve(kSmallAppend))
            return false;
        std::memcpy(buffer_.bytes + used_, from, n);
        used_ += n;
        return true;
    }

    bool space() { return small(" ", 1); }
    bool crlf() { return small("\r\n", 2); }
    bool tab() { return small("    ", 4); }
    uint32_t used() const { return used_; }

private:
    bool reserve(uint32_t n)
    {
        // The common case, room to spare, without a call.
        return uint64_t(used_) + n + kHeadroom < buffer_.capacity ||
               (growable_ && reserveZeroBuffer(buffer_, used_, n));
    }

    ZeroBuffer& buffer_;
    bool growable_;
    uint32_t used_ = 0;
};

// How the book ends its lines: CR LF when it has at least one such pair,
// else LF when it has any, else CR. Each of the other two is read as if
// every one of its line ends were a CR LF.
enum class LineEnd { CrLf, Lf, Cr };

LineEnd findLineEnd(const uint8_t* file, uint32_t size)
{
    bool anyCr = false;
    uint32_t from = 0;
    while (from < size) {
        const void* hit = std::memchr(file + from, kCr, size - from);
        if (!hit)
            break;
        anyCr = true;
        const uint32_t cr = uint32_t(static_cast<const uint8_t*>(hit) - file);
        if (cr + 1 < size && file[cr + 1] == kLf)
            return LineEnd::CrLf;
        from = cr + 1;
    }
    if (size && std::memchr(file, kLf, size))
        return LineEnd::Lf;
    return anyCr ? LineEnd::Cr : LineEnd::CrLf;
}

// The same from the counts the decoding made: only a book with both CR
// and LF bytes needs to be searched for a pair.
LineEnd lineEndOf(const DecodedText& decoded, const uint8_t* text)
{
    if (decoded.carriageReturns == 0)
        return decoded.lineFeeds != 0 ? LineEnd::Lf : LineEnd::CrLf;
    if (decoded.lineFeeds == 0)
        return LineEnd::Cr;
    return findLineEnd(text, decoded.length);
}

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

template <LineEnd kEnd> constexpr uint32_t kEndLength = kEnd == LineEnd::CrLf ? 2 : 1;

template <LineEnd kEnd> bool isLineEnd(const uint8_t* file, uint32_t size, uint32_t at)
{
    if (kEnd == LineEnd::CrLf)
        return at + 1 < size && file[at] == kCr && file[at + 1] == kLf;
    return at < size && file[at] == (kEnd == LineEnd::Lf ? kLf : kCr);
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
            end_ = size_;
            if (kEnd != LineEnd::CrLf) {
                const void* hit = std::memchr(file_ + pos, kEnd == LineEnd::Lf ? kLf : kCr, size_ - pos);
                if (hit)
                    end_ = uint32_t(static_cast<const uint8_t*>(hit) - file_);
            } else {
                uint32_t from = pos;
                while (from < size_) {
                    const void* hit = std::memchr(file_ + from, kCr, size_ - from);
                    if (!hit)
                        break;
                    uint32_t cr = uint32_t(static_cast<const uint8_t*>(hit) - file_);
                    if (cr + 1 < size_ && file_[cr + 1] == kLf) {
                        end_ = cr;
                        break;
                    }
                    from = cr + 1;
                }
            }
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

template <LineEnd kEnd> bool reflow(const uint8_t* file, uint32_t size, bool mayHaveTabs, Appender& out)
{
    constexpr uint32_t kStep = kEndLength<kEnd>;
    SegmentScanner<kEnd> scanner(file, size, mayHaveTabs);
    bool breakPending = false;
    uint32_t pos = 0;

    for (;;) {
        const uint32_t crlf = scanner.nextLineEnd(pos);
        const uint32_t tab = scanner.nextTab(pos);

        if (tab < crlf) {
            if (!out.bytes(file + pos, tab - pos) || !out.tab())
                return false;
            pos = tab + 1;
            continue;
        }

        if (crlf == size) {
            const uint32_t end = trimSpaces(file, pos, size);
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
        } else if (end == pos && pos == 0) {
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

bool reflowAny(const uint8_t* file, uint32_t size, LineEnd lineEnd, bool mayHaveTabs, Appender& out)
{
    switch (lineEnd) {
    case LineEnd::Lf:
        return reflow<LineEnd::Lf>(file, size, mayHaveTabs, out);
    case LineEnd::Cr:
        return reflow<LineEnd::Cr>(file, size, mayHaveTabs, out);
    default:
        return reflow<LineEnd::CrLf>(file, size, mayHaveTabs, out);
    }
}

} // namespace

ImportResult importText(const uint8_t* file, uint32_t size)
{
    ImportResult result = {};
    result.fileSize = size;

    const LineEnd lineEnd = findLineEnd(file, size);
    // Each TAB grows by three bytes and each bare line end by one: room for
    // them from the start, so the buffer is never grown, and never copied
    // while the file is still mapped beside it.
    const uint64_t tabs = size ? countByte(file, file + size, kTab) : 0;
    uint64_t bareEnds = 0;
    if (lineEnd != LineEnd::CrLf && size)
        bareEnds = countByte(file, file + size, lineEnd == LineEnd::Lf ? kLf : kCr);

    ZeroBuffer buffer;
    if (!allocZeroBuffer(buffer, uint64_t(size) + 3 * tabs + bareEnds + kImportSlack))
        return result;

    Appender out(buffer, true);
    if (size != 0 && !reflowAny(file, size, lineEnd, tabs != 0, out)) {
        releaseZeroBuffer(buffer);
        return result;
    }

    result.text.bytes = buffer.bytes;
    result.text.length = out.used();
    result.text.capacity = buffer.capacity;
    result.ok = true;
    return result;
}

ImportResult importText(const uint8_t* file, uint32_t size, TextEncoding encoding, UnicodeForm form)
{
    if (encoding != TextEncoding::Utf8) {
        ImportResult result = importText(file, size);
        if (result.ok)
            convertCodePage(result.text.bytes, result.text.length, encoding);
        return result;
    }
    ImportResult result = {};
    result.fileSize = size;
    if (size == 0)
        return importText(nullptr, 0);

    // The text is decoded kImportSlack bytes into its own buffer and joined
    // from there to the buffer's start. The joining writes behind its
    // reading as long as the text grows by less than that: only TABs (by
    // three bytes) and bare line ends (by one) make it longer. When the
    // growth is larger the decoded text is moved up out of the way first.
    ZeroBuffer buffer;
    if (!allocZeroBuffer(buffer, uint64_t(size) + kImportSlack))
        return result;
    uint32_t offset = kImportSlack;
    const DecodedText decoded = decodeUnicode(file, size, form, buffer.bytes + offset);
    const uint32_t length = decoded.length;
    const LineEnd lineEnd = lineEndOf(decoded, buffer.bytes + offset);
    uint64_t growth = 3 * uint64_t(decoded.tabs);
    if (lineEnd == LineEnd::Lf)
        growth += decoded.lineFeeds;
    else if (lineEnd == LineEnd::Cr)
        growth += decoded.carriageReturns;

    if (growth + kSmallAppend + kHeadroom >= kImportSlack) {
        const uint64_t moved = growth + kImportSlack;
        if (moved + length <= buffer.capacity) {
            std::memmove(buffer.bytes + moved, buffer.bytes + offset, length);
        } else {
            ZeroBuffer larger;
            if (!allocZeroBuffer(larger, moved + length)) {
                releaseZeroBuffer(buffer);
                return result;
            }
            std::memcpy(larger.bytes + moved, buffer.bytes + offset, length);
            releaseZeroBuffer(buffer);
            buffer = larger;
        }
        offset = uint32_t(moved);
    }

    Appender out(buffer, false);
    if (length != 0 && !reflowAny(buffer.bytes + offset, length, lineEnd, decoded.tabs != 0, out)) {
        releaseZeroBuffer(buffer);
        return result;
    }
    // Zero what the decoding left behind the text: the decoded bytes and
    // the few the decoder may write past them. The pages beyond were never
    // touched and are zero still.
    const uint32_t used = out.used();
    const uint32_t written = uint32_t(std::min<uint64_t>(uint64_t(offset) + length + 8, buffer.capacity));
    if (used < written)
        std::memset(buffer.bytes + used, 0, written - used);
    result.text.bytes = buffer.bytes;
    result.text.length = used;
    result.text.capacity = buffer.capacity;
    result.ok = true;
    return result;
}

void releaseDocumentText(DocumentText& text)
{
    ZeroBuffer buffer = {text.bytes, text.capacity};
    releaseZeroBuffer(buffer);
    text.length = 0;
    text.bytes = nullptr;
    text.capacity = 0;
}
