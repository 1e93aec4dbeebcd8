// The driver run in-process, as a shell runs zorva-lines, for its tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/notation.h"

namespace zt {

// A book in the tests' temporary folder; its path.
std::string writeFile(const std::string& name, const Bytes& bytes);

struct DriverRun {
    int status;
    std::string out;
    std::string err;
};

// `zorva-lines ARGS...`: its status and what it printed.
DriverRun run(std::vector<std::string> args);

} // namespace zt
