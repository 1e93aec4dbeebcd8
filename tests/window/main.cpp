// The window tests share one main window, made by the program's start-up
// before the first test and destroyed after the last.
#include <gtest/gtest.h>

#include "tests/window/harness.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new zw::MainWindowEnvironment);
    return RUN_ALL_TESTS();
}
