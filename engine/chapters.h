// The chapters of a book: the paragraphs of its document text that stand
// as headings, each with its level in the book's outline.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The kinds of heading, in the order of their rank. A book's levels count
// only the kinds it has; the whole-book words (prologue, epilogue and the
// like) are always level 1.
enum class HeadingKind : uint8_t {
    Volume,    // Том
    Book,      // Книга, Book
    Part,      // Часть, Part
    Chapter,   // Глава, Chapter
    Number,    // a number alone
    Capitals,  // a title in capitals
    WholeBook, // Пролог, Эпилог, Предисловие...
};

struct Heading {
    uint32_t offset;      // the paragraph's first byte, its leading spaces included
    uint32_t titleStart;  // the paragraph without its leading and trailing spaces;
    uint32_t titleLength; // a title on the next line is in it, behind a CR LF
    HeadingKind kind;
    uint8_t level;        // 1 for the highest
};

struct ChapterList {
    std::vector<Heading> headings; // in the order of the text
    // False when the scan was cancelled or had no memory; `headings` is
    // then empty.
    bool complete;
};

// A heading is at most this many bytes once its spaces are dropped.
constexpr uint32_t kMaxHeadingBytes = 80;

// A heading's title as it is shown, in Windows-1251: a title on its own
// line joined to the heading by a space.
std::string headingTitle(const uint8_t* text, const Heading& heading);

// Finds the headings of a Windows-1251 document text. A big text is read in
// pieces side by side as gParallel allows, with the same result as on one
// thread. `cancel`, when given, is read every so often: once it is true the
// scan stops soon and returns an incomplete list. The text must stay while
// the scan runs.
ChapterList findChapters(const uint8_t* text, uint32_t length, const std::atomic<bool>* cancel = nullptr);
