/*
 * Hands the arguments and the standard streams to runLineDriver.
 */
#include <iostream>

#include "tools/zorva-lines/line_driver.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return runLineDriver(argc, argv, std::cout, std::cerr);
}
