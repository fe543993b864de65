// Linked into every test program that links Qt (tests/CMakeLists.txt).
//
// Every peer a test talks to is on loopback, so the machine's proxy settings
// must not decide where a test's socket connects.  Turning Qt's system-proxy
// lookup off also keeps its helper thread (libproxy) out of the test
// processes: Qt sometimes leaves that thread's data unreleased at exit, which
// the leak checker of a sanitizer build then reports against the test.
//
// It runs before main(), on the main thread, and touches only Qt's global
// proxy setting, which needs no application object.
#include <QNetworkProxyFactory>

namespace {

const bool kSystemProxyOff = [] {
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    return true;
}();

} // namespace
