// The reflowed text of the displayed document. Every text position of the
// program, the reading position and the line starts included, is a byte
// offset into it.
#pragma once

#include <cstdint>

struct DocumentText {
    uint8_t* bytes;
    uint32_t length;
    uint32_t capacity;
};

struct ImportResult {
    DocumentText text;
    uint32_t fileSize;
    // False when the buffer for the text could not be had; `text` is then
    // empty and nothing needs releasing.
    bool ok;
};

constexpr uint32_t kImportSlack = 20000;

// Joins the hard-wrapped lines of a book's bytes into paragraphs, expands
// TABs and trims line ends. `file` may be null when `size` is 0.
ImportResult importText(const uint8_t* file, uint32_t size);

void releaseDocumentText(DocumentText& text);
