// Books with headings for measuring the chapter scan: prose from the book
// generator between headings of the chosen kinds, laid out as books lay
// them out, with paragraphs that look like headings and are not among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ChapterStyle {
    PartsAndChapters,  // Часть, Глава, a prologue and an epilogue
    EveryWord,         // Том, Книга, Часть, Глава
    English,           // Book, Part, Chapter, Prologue, Epilogue
    ChaptersAndNumbers, // Глава, and numbers alone below them
    CapitalsTitles,    // titles in capitals only
    NumbersAlone,      // Roman and arabic numbers alone
};

// How a heading stands in the file.
enum class HeadingLayout {
    EmptyLineAfter,  // an empty line follows it
    IndentedAfter,   // an indented paragraph follows it at once
    TwoLinesAfterTwo, // on two lines, after two empty lines
    Count,
};

struct ChapterBook {
    std::vector<uint8_t> file;         // Windows-1251, CR LF
    std::vector<std::string> expected; // "LEVEL TITLE" in Windows-1251, in the book's order
    std::vector<HeadingLayout> layouts; // of each expected heading
    std::vector<size_t> fileOffsets;    // where each expected heading's line starts in the file
};

// About `bytes` bytes; `sectionBytes` of prose between two headings.
ChapterBook generateChapterBook(ChapterStyle style, size_t bytes, size_t sectionBytes, uint32_t seed);

const char* chapterStyleName(ChapterStyle style);
