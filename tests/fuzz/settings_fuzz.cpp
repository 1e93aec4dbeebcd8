// libFuzzer target: any bytes as the settings file, read, saved over
// itself and read again; the two reads and the two saves must agree.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/settings_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string fault = settingsRoundTripFault(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "settings fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
