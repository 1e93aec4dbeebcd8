// libFuzzer target: any bytes as a book, through import, conversion, layout
// and the preparation of every line, checking what the painting relies on.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/engine_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string fault = engineFault(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "engine fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
