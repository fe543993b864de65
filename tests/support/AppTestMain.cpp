// Test main for tests of the running program: one MerivaneApplication (with
// its notify() error catch) for the whole process, as in the program.
#include "HeadlessMain.h"

#include "app/MerivaneApplication.h"

int main(int argc, char **argv) { return testsupport::runHeadless<MerivaneApplication>(argc, argv); }
