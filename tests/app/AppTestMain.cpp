// Test main for the application object: one MerivaneApplication (with its
// notify() error catch) for the whole process, as in the program.
#include "app/MerivaneApplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs this without the test environment: stay headless.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MerivaneApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
