// waitFor(): the one way a test waits for something that happens later.  It
// polls `done` until it holds or `limit` has passed and returns whether it
// held at the end.  The default limit is a minute: a healthy run passes as
// soon as `done` holds, however busy the machine, so only a hang waits that
// long; a test gives no shorter limit for something that must happen.
// Between polls it runs the calling thread's pending events
// where the process has a Qt application (the test's own sockets and timers
// go on meanwhile) and otherwise sleeps a few milliseconds, so it serves Qt
// tests and tests of the library's threads alike.  A test that checks that
// something does NOT happen waits on a counter or a driven clock instead.
// Header-only; call it on the thread that owns what `done` looks at.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

inline bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::minutes(1))
{
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline bool waitFor(const std::function<bool()> &done, int limitMs)
{
    return waitFor(done, std::chrono::milliseconds(limitMs));
}

} // namespace testsupport
