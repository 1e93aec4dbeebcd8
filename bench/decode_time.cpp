// Times the decoding of a Unicode book alone: the file is read into memory
// once, then decoded into a separate buffer and in place, on each number of
// threads asked for, and the best of five runs of each is printed. Not a
// test: times vary from run to run.
//
//   zorva_decode_time FILE [THREADS...]     default: 1 and all cores
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/codepages.h"
#include "engine/parallel.h"

namespace {

bool readFile(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    bytes.resize(size_t(size));
    const bool ok = size >= 0 && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zorva_decode_time FILE [THREADS...]\n");
        return 2;
    }
    std::vector<uint8_t> file;
    if (!readFile(argv[1], file) || file.size() > UINT32_MAX) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<unsigned> threadCounts;
    for (int k = 2; k < argc; ++k)
        threadCounts.push_back(unsigned(std::strtoul(argv[k], nullptr, 10)));
    if (threadCounts.empty())
        threadCounts = {1, coresForWork()};

    const uint32_t size = uint32_t(file.size());
    std::vector<uint8_t> out(file.size());
    std::printf("%s: %u bytes\n", argv[1], size);
    for (const unsigned threads : threadCounts) {
        gParallel.threads = std::max(1u, std::min(threads, kMaxWorkThreads));
        double apart = 1e30;
        double inPlace = 1e30;
        DecodedText decoded = {};
        for (int run = 0; run < 5; ++run) {
            auto start = std::chrono::steady_clock::now();
            decoded = decodeUnicode(file.data(), size, UnicodeForm::ByMark, out.data());
            apart = std::min(apart, millisecondsSince(start));
            std::memcpy(out.data(), file.data(), file.size());
            start = std::chrono::steady_clock::now();
            decodeUnicode(out.data(), size, UnicodeForm::ByMark, out.data());
            inPlace = std::min(inPlace, millisecondsSince(start));
        }
        std::printf("threads %2u: apart %8.1f ms  in place %8.1f ms  (%u bytes decoded)\n", gParallel.threads,
                    apart, inPlace, decoded.length);
    }
    return 0;
}
