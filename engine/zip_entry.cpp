/*
 * Gives one archive entry to the book import at any offset asked for, though deflate unpacks only
 * from front to back. open() comes first: it checks the header, unpacks the head and starts the
 * thread. After that read() hands over a request and sleeps until cursor_ reaches its offset, so
 * blocks asked for in any order are served in stream order. The mutex guards cursor_, requests_,
 * pieces_ and error_, while the z_stream and its input belong to whoever serves the block at the
 * cursor. Each block's CRC is noted apart, and finish() joins them.
 */
#include "engine/zip_entry.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kLocalSize = 30;
constexpr uint32_t kInputBlock = 256u << 10;
// Deflate gives at most 258 bytes for two bits: no stream grows more.
constexpr uint64_t kMostInflation = 1032;

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whether b bytes from a end by limit. Subtracting avoids a sum that could wrap: for a = 90, b =
// 20, limit = 100, 20 is more than the 10 left.
bool fits(uint64_t a, uint64_t b, uint64_t limit)
{
    return a <= limit && b <= limit - a;
}

} // namespace

ZipEntrySource::ZipEntrySource(ArchiveFile& file, const ZipEntry& entry, uint32_t headLimit)
    : file_(file), entry_(entry), headLimit_(headLimit)
{
}

// The thread uses this object's stream and buffers, so it is joined before they are freed. stop_
// is set under the mutex, or the loop could test it, miss the notice and sleep on.
ZipEntrySource::~ZipEntrySource()
{
    if (threaded_) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        inflater_.join();
    }
    if (stream_) {
        inflateEnd(static_cast<z_stream*>(stream_));
        delete static_cast<z_stream*>(stream_);
    }
}

ZipError ZipEntrySource::open()
{
    // Bit 0 is the traditional encryption, bit 6 the strong one.
    if (entry_.flags & 0x41)
        return ZipError::Encrypted;
    if (entry_.method != 0 && entry_.method != 8)
        return ZipError::UnknownMethod;
    if (entry_.size > UINT32_MAX)
        return ZipError::TooLarge;
    deflated_ = entry_.method == 8;
    // A 9-byte deflate stream may claim at most (9 + 1) * 1032 = 10320 bytes; a stored entry has
    // to have both sizes equal.
    if (deflated_ ? entry_.size > (entry_.compressedSize + 1) * kMostInflation
                  : entry_.size != entry_.compressedSize)
        return ZipError::Damaged;
    size_ = uint32_t(entry_.size);

    uint8_t local[kLocalSize];
    if (!fits(entry_.localOffset, kLocalSize, entry_.limit))
        return ZipError::Damaged;
    if (!file_.read(entry_.localOffset, kLocalSize, local))
        return ZipError::Unreadable;
    if (le32(local) != kLocalSignature)
        return ZipError::Damaged;
    // The name and extra field lengths come from the local header, as its extra field may differ
    // from the directory's. A header at 100 with an 8-byte name and no extra field puts the data
    // at 138.
    dataAt_ = entry_.localOffset + kLocalSize + uint32_t(local[26] | local[27] << 8) + uint32_t(local[28] | local[29] << 8);
    if (!fits(dataAt_, entry_.compressedSize, entry_.limit))
        return ZipError::Damaged;

    const uint32_t headLength = std::min(size_, headLimit_);
    // All the buffers are taken here, where running out of memory can still be returned as an
    // error; read() adds to requests_ without catching one.
    try {
        head_.resize(headLength);
        pieces_.reserve(64);
        requests_.reserve(kMaxWorkThreads + 4);
        if (deflated_) {
            input_.resize(size_t(std::min<uint64_t>(kInputBlock, std::max<uint64_t>(entry_.compressedSize, 1))));
            // The parentheses zero the struct: zlib then uses its own allocators and sees no input
            // yet.
            stream_ = new z_stream();
        }
    } catch (const std::bad_alloc&) {
        return ZipError::NoMemory;
    }
    // A stored entry needs neither stream nor thread. Its head serves only detectEncoding(), and
    // read() goes to the file for every byte.
    if (!deflated_) {
        if (headLength != 0 && !file_.read(dataAt_, headLength, head_.data()))
            return ZipError::Unreadable;
        return ZipError::None;
    }

    z_stream* stream = static_cast<z_stream*>(stream_);
    // Raw deflate: the zip entry has no zlib header.
    if (inflateInit2(stream, -MAX_WBITS) != Z_OK) {
        // The stream was never set up, so the destructor must not find it and call inflateEnd on
        // it.
        delete stream;
        stream_ = nullptr;
        return ZipError::NoMemory;
    }
    inputAt_ = dataAt_;
    inputLeft_ = entry_.compressedSize;
    // An entry that fits in the head never reaches serve(), so the end of its stream is checked
    // here.
    if (!inflateInto(head_.data(), headLength) || (headLength == size_ && !streamEndsHere()))
        return error_;
    cursor_ = headLength;
    // The head's CRC is noted once, here; read() notes only the bytes after it.
    notePiece(0, headLength, head_.data());
    if (cursor_ < size_) {
        try {
            inflater_ = std::thread([this] { inflateLoop(); });
            threaded_ = true;
        } catch (const std::exception&) {
            // Without a thread each reader inflates its own block in turn.
        }
    }
    return ZipError::None;
}

DetectedEncoding ZipEntrySource::detectEncoding() const
{
    // The :: reaches the free function, which the member of the same name would hide. Before
    // open() there is no head to look at.
    return ::detectEncoding(head_.data(), head_.size());
}

// The first error stays, so the failures that follow from it do not hide the cause. It locks the
// mutex, so a caller must not hold it already.
void ZipEntrySource::fail(ZipError error)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (error_ == ZipError::None)
        error_ = error;
}

// Once the stream has used up its input, the next piece of the entry's
// compressed bytes; false when the file cannot be read.
bool ZipEntrySource::refillInput()
{
    z_stream* stream = static_cast<z_stream*>(stream_);
    // With nothing left in the file this is still true: inflate then makes no progress, and the
    // caller takes that for damage.
    if (stream->avail_in > 0 || inputLeft_ == 0)
        return true;
    const uint32_t n = uint32_t(std::min<uint64_t>(input_.size(), inputLeft_));
    if (!file_.read(inputAt_, n, input_.data()))
        return fail(ZipError::Unreadable), false;
    inputAt_ += n;
    inputLeft_ -= n;
    stream->next_in = input_.data();
    stream->avail_in = n;
    return true;
}

// Fills exactly `size` bytes: the stream may neither end before them nor
// fail; the input never passes the entry's compressed size.
bool ZipEntrySource::inflateInto(uint8_t* to, uint32_t size)
{
    z_stream* stream = static_cast<z_stream*>(stream_);
    stream->next_out = to;
    stream->avail_out = size;
    while (stream->avail_out > 0) {
        if (streamEnded_)
            return fail(ZipError::Damaged), false;
        if (!refillInput())
            return false;
        // Z_BUF_ERROR means no progress, and is let pass only while the file has more input for
        // the next turn. A stream cut short has none left and ends as Damaged instead of looping.
        const int status = inflate(stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            streamEnded_ = true;
        else if (status == Z_MEM_ERROR)
            return fail(ZipError::NoMemory), false;
        else if (status != Z_OK && !(status == Z_BUF_ERROR && stream->avail_in == 0 && inputLeft_ > 0))
            return fail(ZipError::Damaged), false;
    }
    return true;
}

// After the last byte the directory gives, the stream must end with no
// more to give.
bool ZipEntrySource::streamEndsHere()
{
    // The end mark may still be unread when the last byte is out. Room for one more byte lets
    // inflate reach it; if that byte is filled, the entry is longer than the directory says.
    uint8_t spare;
    z_stream* stream = static_cast<z_stream*>(stream_);
    while (!streamEnded_) {
        stream->next_out = &spare;
        stream->avail_out = 1;
        if (!refillInput())
            return false;
        const int status = inflate(stream, Z_NO_FLUSH);
        if (stream->avail_out == 0 || (status != Z_OK && status != Z_STREAM_END))
            return fail(ZipError::Damaged), false;
        if (status == Z_STREAM_END)
            streamEnded_ = true;
        else if (stream->avail_in == 0 && inputLeft_ == 0)
            return fail(ZipError::Damaged), false;
    }
    return true;
}

void ZipEntrySource::notePiece(uint32_t offset, uint32_t size, const uint8_t* bytes)
{
    // Worked out before the lock, so that readers do not wait for each other's CRC.
    const uint32_t crc = uint32_t(crc32(0, bytes, size));
    const std::lock_guard<std::mutex> lock(mutex_);
    try {
        pieces_.push_back({offset, size, crc});
    } catch (const std::bad_alloc&) {
        // A lost piece would look like a gap to finish(); the error tells it was memory.
        if (error_ == ZipError::None)
            error_ = ZipError::NoMemory;
    }
}

// Inflates the block at the cursor, and checks the stream's end after the
// last one. Called by one thread at a time: the one whose block is next.
bool ZipEntrySource::serve(uint32_t offset, uint32_t size, uint8_t* to)
{
    bool ok = inflateInto(to, size);
    if (ok && offset + size == size_)
        ok = streamEndsHere();
    std::lock_guard<std::mutex> lock(mutex_);
    // The cursor moves on even after a failure. The error is set under the same lock, so a reader
    // waiting for the next offset sees both together.
    cursor_ = offset + size;
    if (!ok && error_ == ZipError::None)
        error_ = ZipError::Damaged;
    return ok;
}

void ZipEntrySource::inflateLoop()
{
    // Held except while a block is inflated. With the cursor at 4 MiB and requests at 6 and 4 MiB,
    // the one at 4 goes first, and the other waits until the cursor comes to it.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_ && error_ == ZipError::None && cursor_ < size_) {
        Request* next = nullptr;
        for (Request* request : requests_)
            if (request->offset == cursor_ && !request->done)
                next = request;
        if (!next) {
            changed_.wait(lock);
            continue;
        }
        // Readers can add requests during the inflating. The request itself stays valid, as its
        // reader does not leave before done is set.
        lock.unlock();
        const bool ok = serve(next->offset, next->size, next->to);
        lock.lock();
        next->ok = ok;
        next->done = true;
        changed_.notify_all();
    }
    // Readers still waiting learn that nothing more comes.
    for (Request* request : requests_)
        request->done = true;
    changed_.notify_all();
}

bool ZipEntrySource::read(uint32_t offset, uint32_t size, uint8_t* to)
{
    if (offset > size_ || size > size_ - offset)
        return false;
    if (!deflated_) {
        if (!file_.read(dataAt_ + offset, size, to))
            return fail(ZipError::Unreadable), false;
        notePiece(offset, size, to);
        return true;
    }
    // The head was inflated at the start and is given again from memory.
    if (offset < head_.size()) {
        // With a 4 MiB head, a read of 2 MiB at 3 MiB copies 1 MiB here and asks the stream for
        // the rest from 4 MiB, where the cursor began.
        const uint32_t n = std::min<uint32_t>(size, uint32_t(head_.size() - offset));
        std::memcpy(to, head_.data() + offset, n);
        offset += n;
        size -= n;
        to += n;
    }
    if (size == 0)
        return true;
    std::unique_lock<std::mutex> lock(mutex_);
    // The stream cannot go back. Tested under the lock, this also stops a request from being added
    // after the loop ended on an error or the last block, when nothing would answer it.
    if (offset < cursor_ || error_ != ZipError::None)
        return false;
    bool ok;
    if (threaded_) {
        Request request = {offset, size, to, false, false};
        requests_.push_back(&request);
        changed_.notify_all();
        changed_.wait(lock, [&request] { return request.done; });
        // The request lives on this stack, so its pointer leaves the list before the lock is
        // released.
        requests_.erase(std::find(requests_.begin(), requests_.end(), &request));
        ok = request.ok;
    } else {
        changed_.wait(lock, [this, offset] { return cursor_ == offset || error_ != ZipError::None; });
        if (error_ != ZipError::None)
            return false;
        // serve() locks the mutex itself. The other readers stay asleep meanwhile, since the
        // cursor moves only when it is done.
        lock.unlock();
        ok = serve(offset, size, to);
        lock.lock();
        changed_.notify_all();
    }
    lock.unlock();
    // The CRC goes on the reader's thread, beside the next block's inflating.
    if (ok)
        notePiece(offset, size, to);
    return ok;
}

ZipError ZipEntrySource::streamError()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

ZipError ZipEntrySource::finish()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (error_ != ZipError::None)
        return error_;
    // Pieces are noted in whatever order the readers finish. Sorted, each must begin where the
    // last ended: 0 to 4, then 4 to 10; a gap or an overlap is Damaged.
    std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    uLong crc = crc32(0, nullptr, 0);
    uint32_t covered = 0;
    for (const Piece& piece : pieces_) {
        if (piece.size == 0)
            continue;
        if (piece.offset != covered)
            return ZipError::Damaged;
        crc = crc32_combine(crc, piece.crc, piece.size);
        covered += piece.size;
    }
    if (covered != size_ || uint32_t(crc) != entry_.crc)
        return ZipError::Damaged;
    return ZipError::None;
}

ZipError importZipEntry(ZipEntrySource& source, ImportEncoding how, ImportResult& result)
{
    result = importBook(source, source.size(), how.encoding, how.form);
    if (!result.ok) {
        // The stream's own error is the nearest cause; the import's result decides only when the
        // stream has none.
        const ZipError error = source.streamError();
        if (error != ZipError::None)
            return error;
        return result.noMemory ? ZipError::NoMemory : ZipError::Unreadable;
    }
    const ZipError error = source.finish();
    if (error != ZipError::None) {
        // The CRC is known only after the whole text is built, so a mismatch has to undo a
        // finished import.
        releaseDocumentText(result.text);
        result = {};
    }
    return error;
}
