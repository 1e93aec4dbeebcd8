// Writes the generated Russian book: make_book FILE [MEGABYTES]
#include <cstdio>
#include <cstdlib>

#include "bench/book_generator.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zorva_make_book FILE [MEGABYTES]\n");
        return 2;
    }
    // Text that is no number reads as 0 and is refused below. The upper limit of 4,000,000,000
    // bytes still fits in 32 bits.
    const long megabytes = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 50;
    if (megabytes <= 0 || megabytes > 4000) {
        std::fprintf(stderr, "zorva_make_book: MEGABYTES from 1 to 4000\n");
        return 2;
    }
    const std::vector<uint8_t> book = generateRussianBook(size_t(megabytes) * 1000 * 1000);
    FILE* out = std::fopen(argv[1], "wb");
    // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed
    // write.
    if (!out || std::fwrite(book.data(), 1, book.size(), out) != book.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    return 0;
}
