/* The thread sanitizer's defaults for every program of a TSan build, built
 * into the program so that they hold however it is started (ctest, by hand,
 * as a child of a test).  A report fails the run; and a fork after the first
 * thread is allowed: the tests start helper programs with QProcess, whose
 * child execs at once. */
__attribute__((visibility("default"), used)) const char *__tsan_default_options(void)
{
    return "halt_on_error=1:die_after_fork=0";
}
