/*
 * Writes a test's book to the temporary folder, byte for byte, and calls the driver's entry
 * function with string streams in place of the console.
 */
#include "tests/tools/driver_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/zorva-lines/line_driver.h"

namespace zt {

std::string writeFile(const std::string& name, const Bytes& bytes)
{
    const std::string path = testing::TempDir() + "zorva_lines_" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

DriverRun run(std::vector<std::string> args)
{
    // The program name goes in before the pointers are taken, since inserting moves the strings
    // that argv points into.
    args.insert(args.begin(), "zorva-lines");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out, err;
    const int status = runLineDriver(int(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

} // namespace zt
