// Linked into every test program that ctest runs (tests/CMakeLists.txt).
//
// ctest reads a test's output through a pipe, and stdio keeps a pipe's output
// in a buffer until it fills: a test killed at its limit takes its last lines
// with it ("[ RUN ]" of the test that hung, the messages of a wait that
// failed just before, the test's own prints), and the log shows nothing of
// where it stopped.  Written unbuffered, every line is in the pipe as soon as
// it is printed.  std::cout, tied to stdio, follows stdout.
//
// It runs before main(), before anything is written.
#include <cstdio>

namespace {

const bool kUnbuffered = [] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return true;
}();

} // namespace
