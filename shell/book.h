// The book on screen: opening it, reading it again in another encoding,
// and what the rest of the program knows of it.
#pragma once

#include <cstdint>

#include "engine/codepages.h"

constexpr uint32_t kPathBytes = 256; // 255 characters and the terminator

struct BookState {
    char currentPath[kPathBytes];
    char currentFileName[kPathBytes];
    char previousFileName[kPathBytes];
    uint32_t bookFileSize;
    bool bookLoaded;
    bool skipOpenDialog;
    TextEncoding currentEncoding;
};

extern BookState gBook;

void openBook();
// The same, for a path already put into currentPath (a recent file):
// `pathOnScreen` is the path of the book on screen, kept if the new one fails.
void openBookReplacing(const char* pathOnScreen);
void reencodeBook(TextEncoding encoding);
void showOpenError();
// Checks the Encoding menu's item of currentEncoding, unchecks the others.
void showEncodingMarks();
