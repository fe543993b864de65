// Test main for window tests: one QApplication, headless by default.
#include "HeadlessMain.h"

#include <QApplication>

int main(int argc, char **argv) { return testsupport::runHeadless<QApplication>(argc, argv); }
