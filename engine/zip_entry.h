// One entry of a zip archive read as a book: a BookSource that inflates the
// entry in blocks, in order, on a thread of its own, straight into the
// blocks the import asks for, while the import works on those it has.
// Nothing of the entry is kept beside the text but its first block.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/document_text.h"
#include "engine/encoding_detect.h"
#include "engine/parallel.h"
#include "engine/zip_archive.h"

// The first bytes of an entry, inflated before the import to find the
// encoding from them: all of a smaller entry.
constexpr uint32_t kEntryHead = 4u << 20;

class ZipEntrySource : public BookSource {
public:
    ZipEntrySource(ArchiveFile& file, const ZipEntry& entry, uint32_t headLimit = kEntryHead);
    ZipEntrySource(const ZipEntrySource&) = delete;
    ZipEntrySource& operator=(const ZipEntrySource&) = delete;
    ~ZipEntrySource();

    // Checks the entry against its local header and inflates its head.
    ZipError open();
    uint32_t size() const { return size_; }
    // Found from the whole of an entry up to kEntryHead, else from its head.
    DetectedEncoding detectEncoding() const;

    // A deflated entry is read in order only: each byte once, as the
    // import's pieces read it.
    bool read(uint32_t offset, uint32_t size, uint8_t* to) override;

    // Once every byte was read: the stream ended where the directory said
    // and its CRC-32 matches.
    ZipError finish();
    // What stopped the reading, if anything did.
    ZipError streamError();

private:
    struct Request {
        uint32_t offset;
        uint32_t size;
        uint8_t* to;
        bool done;
        bool ok;
    };
    struct Piece {
        uint32_t offset;
        uint32_t size;
        uint32_t crc;
    };

    bool refillInput();
    bool inflateInto(uint8_t* to, uint32_t size);
    bool streamEndsHere();
    bool serve(uint32_t offset, uint32_t size, uint8_t* to);
    void inflateLoop();
    void fail(ZipError error);
    void notePiece(uint32_t offset, uint32_t size, const uint8_t* bytes);

    ArchiveFile& file_;
    const ZipEntry& entry_;
    uint32_t headLimit_;
    uint32_t size_ = 0;
    uint64_t dataAt_ = 0;
    bool deflated_ = false;

    void* stream_ = nullptr; // z_stream
    std::vector<uint8_t> input_;
    uint64_t inputAt_ = 0;
    uint64_t inputLeft_ = 0;
    bool streamEnded_ = false;
    std::vector<uint8_t> head_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Request*> requests_;
    std::vector<Piece> pieces_;
    uint32_t cursor_ = 0; // the stream has inflated up to here
    ZipError error_ = ZipError::None;
    bool stop_ = false;
    std::thread inflater_;
    bool threaded_ = false;
};

// Imports an opened entry as importBook does a file, in the given encoding.
// On any error nothing is kept: `result` is empty and not ok.
ZipError importZipEntry(ZipEntrySource& source, ImportEncoding how, ImportResult& result);
