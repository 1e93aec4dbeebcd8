/*
 * Strings random words together until the book reaches the size asked for, then cuts it to exactly
 * that size. One generator feeds every choice, so equal sizes and seeds give equal bytes, and an
 * added or moved draw shifts the choices after it. The column and the sentence flag carry over
 * between words and decide wraps, indents and capitals.
 */
#include "bench/book_generator.h"

namespace {

class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t next(uint32_t bound)
    {
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of such a generator repeat in short cycles, so they are dropped first. A
        // bound of 0 would divide by zero.
        return (state_ >> 8) % bound;
    }

private:
    uint32_t state_;
};

// Lower-case letters weighted roughly as in Russian prose.
const uint8_t kLetters[] = "\xEE\xEE\xEE\xE5\xE5\xE5\xE0\xE0\xE8\xE8\xED\xED\xF2\xF2\xF1\xF1\xF0\xE2\xEB\xEA"
                           "\xEC\xE4\xEF\xF3\xFF\xFB\xFC\xE3\xE7\xE1\xF7\xE9\xF5\xE6\xF8\xFE\xF6\xF9\xFD\xF4";

} // namespace

std::vector<uint8_t> generateRussianBook(size_t bytes, uint32_t seed)
{
    Lcg random(seed);
    std::vector<uint8_t> book;
    book.reserve(bytes + 200);
    size_t column = 0;
    bool sentenceStart = true;
    auto newLine = [&] {
        book.push_back(0x0D);
        book.push_back(0x0A);
        column = 0;
    };
    while (book.size() < bytes) {
        const uint32_t length = 1 + random.next(9);
        // The 2 leaves room for a space before and a mark after: from column 61 a nine-letter word
        // ends at 72 at most, from 62 it wraps.
        if (column + length + 2 > 72)
            newLine();
        if (column == 0 && sentenceStart && random.next(3) == 0) {
            book.insert(book.end(), 4, 0x20); // indented paragraph
            column = 4;
        } else if (column > 0) {
            book.push_back(0x20);
            ++column;
        }
        for (uint32_t k = 0; k < length; ++k) {
            uint8_t letter = kLetters[random.next(sizeof kLetters - 1)];
            if (k == 0 && sentenceStart)
                letter -= 0x20; // capital
            book.push_back(letter);
        }
        column += length;
        sentenceStart = false;
        const uint32_t mark = random.next(20);
        if (mark < 2) {
            book.push_back(',');
            ++column;
        } else if (mark == 2) {
            book.push_back(random.next(4) == 0 ? '!' : '.');
            ++column;
            sentenceStart = true;
            if (random.next(4) == 0) {
                newLine();
                if (random.next(3) == 0)
                    newLine(); // an empty line between paragraphs
            }
        }
    }
    // The last round may overshoot, so the cut can fall inside a word or between CR and LF.
    book.resize(bytes);
    return book;
}
