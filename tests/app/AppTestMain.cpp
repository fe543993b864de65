// Test main for the application object: one MerivaneApplication (with its
// notify() error catch) for the whole process, as in the program.
#include "app/MerivaneApplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    MerivaneApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
