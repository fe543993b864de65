// settle(): lets a window test's posted work happen before it looks: a few
// rounds of pending events, each followed by the deletions closed windows
// asked for (deleteLater is not run by processEvents outside an event loop).
// Header-only; main thread only.
#pragma once

#include <QApplication>
#include <QEvent>

namespace testsupport {

inline void settle()
{
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace testsupport
