// The reflowed text of the displayed document. Every text position of the
// program, the reading position and the line starts included, is a byte
// offset into it.
#pragma once

#include <cstdint>

#include "engine/codepages.h"

struct DocumentText {
    uint8_t* bytes;
    uint32_t length;
    uint32_t capacity;
};

struct ImportResult {
    DocumentText text;
    uint32_t fileSize;
    // False when the buffer for the text could not be had or the book could
    // not be read; `text` is then empty and nothing needs releasing.
    bool ok;
    // With !ok: it was the memory, not the reading.
    bool noMemory;
};

// Where the import reads a book from: the file through views of bounded
// size, or bytes already in memory.
class BookSource {
public:
    // Reads `size` bytes from `offset` into `to`, never more than
    // kReadBlock at once; false when they cannot be read. Called from
    // several threads at once, each for bytes of its own.
    virtual bool read(uint32_t offset, uint32_t size, uint8_t* to) = 0;

protected:
    ~BookSource() = default;
};

constexpr uint32_t kReadBlock = 4u << 20;

// How much importBook asks of its source at once: kReadBlock, made small by
// the tests to put many block edges into a small book.
extern uint32_t gImportBlock;

constexpr uint32_t kImportSlack = 20000;

// Joins the hard-wrapped lines of a book's bytes into paragraphs, expands
// TABs and trims line ends. `file` may be null when `size` is 0.
// A book without a CR LF pair has its LF, or failing those its CR, bytes
// read as CR LF.
ImportResult importText(const uint8_t* file, uint32_t size);

// The same in the given encoding, the text converted to Windows-1251 and,
// for Utf8, decoded before the paragraphs are joined. `fileSize` stays the
// file's size.
ImportResult importText(const uint8_t* file, uint32_t size, TextEncoding encoding,
                        UnicodeForm form = UnicodeForm::ByMark);

// The same, the book's `size` bytes read from `source` straight into the
// text's own buffer and joined there: no more of the file is held at once
// than the blocks being read.
ImportResult importBook(BookSource& source, uint32_t size, TextEncoding encoding,
                        UnicodeForm form = UnicodeForm::ByMark);

// A text of no capacity owns no memory (a constant empty one): it is only
// forgotten.
void releaseDocumentText(DocumentText& text);
