// Where a book's bytes come from: a file, or one text entry of a zip archive
// (whatever the file's name, it is an archive when it starts as one).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/codepages.h"
#include "engine/encoding_detect.h"
#include "engine/zip_archive.h"
#include "shell/mapped_file_source.h"

// What an open or a re-encode asks of the import: the reader's encoding,
// or, without one, the encoding found from the bytes when `find` is set,
// else ANSI.
struct EncodingRequest {
    bool chosen;
    TextEncoding encoding;
    bool find;
};

ImportEncoding importEncodingFor(const EncodingRequest& request, const std::function<DetectedEncoding()>& detect);

class BookOrigin {
public:
    enum class Outcome {
        Opened,
        Failed, // for the open error
        Told,   // the reader was told why, or chose no book of the archive
    };

    BookOrigin() = default;
    BookOrigin(const BookOrigin&) = delete;
    BookOrigin& operator=(const BookOrigin&) = delete;
    ~BookOrigin();

    // `path` names a file, or an archive, a backslash and an entry's name.
    // An archive without a named entry gives its only book, or the choice.
    Outcome open(const std::wstring& path);

    bool inArchive() const { return archive_; }
    // The size the book's key holds: the file's, or the entry's uncompressed.
    uint32_t keySize() const;
    // The path the recent list keeps, and the name the book's key holds: the
    // file's name, or the archive's, a backslash and the entry's name.
    std::wstring path() const;
    std::wstring keyName() const;

    // Reads the text. False when it cannot be had: with `zipError` set for
    // an entry that failed, with result.noMemory for want of memory.
    bool import(const EncodingRequest& request, ImportResult& result, TextEncoding& encoding, ZipError& zipError);

private:
    Outcome openArchive(const std::string& wanted);

    std::wstring filePath_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    uint64_t fileSize_ = 0;
    std::unique_ptr<MappedFileSource> source_;
    bool archive_ = false;
    std::vector<ZipEntry> entries_;
    size_t entry_ = SIZE_MAX;
};

// "Этот архив не открыть" and the reason in a second line.
void showArchiveError(ZipError error);
// The reasons an entry gives that the reader is told of; others get the
// open error.
bool isArchiveReason(ZipError error);
