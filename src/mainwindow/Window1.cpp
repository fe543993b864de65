#include "mainwindow/Window1.h"

#include "app/AppObject.h"
#include "app/MainMenuBar.h"
#include "engine/BeaconCore.h"

namespace {
Window1 *g_window1 = nullptr;
}

Window1 *Window1::instance()
{
    if (g_window1)
        return g_window1;
    auto w = new Window1;
    g_window1 = w;
    try {
        w->Event_Open();
    } catch (...) {
        w->show(); // the window stays, the error goes on to be reported
        throw;
    }
    w->show();
    return w;
}

Window1 *Window1::existing() { return g_window1; }

Window1::Window1()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Window1"));
    setWindowTitle(QStringLiteral("Merivane DGPS"));
    resize(900, 600);
    MainMenuBar::instance().installOn(this);
}

Window1::~Window1()
{
    if (g_window1 == this)
        g_window1 = nullptr;
}

void Window1::Event_Open() { SetDecodeSteps(); }

void Window1::SetDecodeSteps()
{
    AppObject &app = App();
    // The file keeps the step as an unsigned 32-bit value, so a negative step
    // comes back as a large number whose low 32 bits are negative again:
    // test the value the library receives.
    if (qint32(app.prefsStepSize) < 1)
        app.prefsStepSize = 1;
    BeaconCore::instance().set_decodeSteps(qint32(app.prefsMinusFreq), qint32(app.prefsPlusFreq),
                                           qint32(app.prefsStepSize), qint32(app.prefsSearchStep));
}
