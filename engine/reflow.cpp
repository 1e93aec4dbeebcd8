#include "engine/document_text.h"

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
    explicit Appender(ZeroBuffer& buffer) : buffer_(buffer) {}

    bool bytes(const uint8_t* from, uint32_t n)
    {
        if (!reserve(n))
            return false;
        if (n)
            std::memcpy(buffer_.bytes + used_, from, n);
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
        return uint64_t(used_) + n + kHeadroom < buffer_.capacity || reserveZeroBuffer(buffer_, used_, n);
    }

    ZeroBuffer& buffer_;
    uint32_t used_ = 0;
};

// Finds the next TAB and the next CR LF pair at or after a position. Both
// are remembered until the reading position passes them, so a long line
// with many TABs is not searched again for its CR LF at every TAB.
class SegmentScanner {
public:
    SegmentScanner(const uint8_t* file, uint32_t size) : file_(file), size_(size) {}

    uint32_t nextTab(uint32_t pos)
    {
        if (tab_ < pos || !tabValid_) {
            const void* hit = std::memchr(file_ + pos, kTab, size_ - pos);
            tab_ = hit ? uint32_t(static_cast<const uint8_t*>(hit) - file_) : size_;
            tabValid_ = true;
        }
        return tab_;
    }

    uint32_t nextCrLf(uint32_t pos)
    {
        if (crlf_ < pos || !crlfValid_) {
            crlf_ = size_;
            uint32_t from = pos;
            while (from < size_) {
                const void* hit = std::memchr(file_ + from, kCr, size_ - from);
                if (!hit)
                    break;
                uint32_t cr = uint32_t(static_cast<const uint8_t*>(hit) - file_);
                if (cr + 1 < size_ && file_[cr + 1] == kLf) {
                    crlf_ = cr;
                    break;
                }
                from = cr + 1;
            }
            crlfValid_ = true;
        }
        return crlf_;
    }

private:
    const uint8_t* file_;
    uint32_t size_;
    uint32_t tab_ = 0;
    uint32_t crlf_ = 0;
    bool tabValid_ = false;
    bool crlfValid_ = false;
};

uint32_t trimSpaces(const uint8_t* file, uint32_t from, uint32_t end)
{
    while (end > from && file[end - 1] == kSpace)
        --end;
    return end;
}

bool reflow(const uint8_t* file, uint32_t size, Appender& out)
{
    SegmentScanner scanner(file, size);
    bool breakPending = false;
    uint32_t pos = 0;

    for (;;) {
        const uint32_t crlf = scanner.nextCrLf(pos);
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

        if (crlf + 3 < size && file[crlf + 2] == kCr && file[crlf + 3] == kLf)
            breakPending = true;

        if (crlf == pos) {
            if (!out.crlf())
                return false;
            pos = crlf + 2;
            continue;
        }

        const uint32_t end = trimSpaces(file, pos, crlf);
        if (!out.bytes(file + pos, end - pos))
            return false;

        const uint32_t next = crlf + 2;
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

} // namespace

ImportResult importText(const uint8_t* file, uint32_t size)
{
    ImportResult result = {};
    result.fileSize = size;

    ZeroBuffer buffer;
    if (!allocZeroBuffer(buffer, uint64_t(size) + kImportSlack))
        return result;

    Appender out(buffer);
    if (size != 0 && !reflow(file, size, out)) {
        releaseZeroBuffer(buffer);
        return result;
    }

    result.text.bytes = buffer.bytes;
    result.text.length = out.used();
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
