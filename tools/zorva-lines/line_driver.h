// zorva-lines: shows what the engine makes of a text file, for a person
// reading the screen lines and for tests comparing starts and advances.
#pragma once

#include <iosfwd>

// Runs the driver with the given arguments (argv[0] is the program name).
// Returns the exit status: 0, or 2 for bad arguments and unreadable files.
// Sets gParallel.threads as --threads says, to all the cores without it.
int runLineDriver(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
