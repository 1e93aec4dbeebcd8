// Finding a book's encoding from its bytes: a byte-order mark, UTF-8,
// UTF-16 without a mark, or which Russian code page its letters read best in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/codepages.h"
#include "engine/document_text.h"

enum class DetectedEncoding { Ansi, Ascii, Koi8r, Utf8, Utf16le, Utf16be };

// The driver's word for each answer: ansi, ascii, koi8r, utf8, utf16le, utf16be.
const char* detectedEncodingName(DetectedEncoding encoding);

// One stretch of the file the detection reads.
struct SampleBlock {
    uint64_t offset;
    uint32_t length;
    const uint8_t* bytes; // filled by the caller for detectEncodingOfSample
};

constexpr size_t kMaxSampleBlocks = 17;

// Where to read in a file of `fileSize` bytes: the whole of a small file, or
// the first 64 KB and 16 blocks of 4 KB spread evenly over the rest, every
// block at an even offset. Returns the number of blocks (0 for an empty file).
size_t detectionSample(uint64_t fileSize, SampleBlock (&blocks)[kMaxSampleBlocks]);

// Decides from the blocks that detectionSample named, their bytes read in.
DetectedEncoding detectEncodingOfSample(const SampleBlock* blocks, size_t count);

// The same for a file that is all in memory.
DetectedEncoding detectEncoding(const uint8_t* bytes, uint64_t size);

// The same for a book read from a source: only the sample is read. A sample
// that cannot be read or held tells nothing: Ansi.
DetectedEncoding detectEncoding(BookSource& source, uint32_t size);

// How a book found to be in `found` is imported: the encoding the Encoding
// menu marks, and, for Utf8, the form its bytes are decoded in (UTF-16
// without a mark is known only from the detection).
struct ImportEncoding {
    TextEncoding encoding;
    UnicodeForm form;
};
ImportEncoding importEncodingOf(DetectedEncoding found);
