// Starting and stopping the program's application object in a test, whatever
// library it is bound to (the recording probe or the real one).  Header-only;
// link mdgps_ui; main thread only.
#pragma once

#include "app/AppObject.h"

#include <QApplication>

#include <memory>

namespace testsupport {

// A started application object, its first events handled.
inline std::unique_ptr<AppObject> startApp()
{
    auto app = std::make_unique<AppObject>();
    app->start();
    QApplication::processEvents();
    return app;
}

// Shuts the application object down (if any) and lets its windows go.
inline void stopApp(std::unique_ptr<AppObject> &app)
{
    if (!app)
        return;
    app->shutdown();
    app.reset();
    QApplication::processEvents();
}

} // namespace testsupport
