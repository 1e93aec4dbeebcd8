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
    // False when the buffer for the text could not be had; `text` is then
    // empty and nothing needs releasing.
    bool ok;
};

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

void releaseDocumentText(DocumentText& text);
