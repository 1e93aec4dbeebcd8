// libFuzzer target: any bytes as a zip archive, through the directory
// reader, the entry checks and the inflating import.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/zip_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string fault = zipFault(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "zip fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
