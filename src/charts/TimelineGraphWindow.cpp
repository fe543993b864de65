/*
 * A single-instance window that shows the time-line graph. Its canvas widget hands both painting
 * and tooltips back to the window. The first paint calls init(), which gathers the station table,
 * a timestamp callback into the core, the preferences and the current time, and builds the data.
 * Every paint then computes a new layout from the canvas's current size and font and passes it to
 * TimelineGraphPainter. Closing the window deletes it and removes it from the menu bar and from
 * the single-instance holder.
 */
#include "charts/TimelineGraphWindow.h"

#include "model/Epoch.h"
#include "ui/WindowFlags.h"

#include "charts/TimelineGraphLayout.h"
#include "charts/TimelineGraphPainter.h"
#include "engine/BeaconCore.h"
#include "model/PreferencesRecord.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/SingleWindow.h"
#include "ui/UnhandledError.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace {

// Holds the one open window. existing(), showWindow() and the destructor all go through it.
SingleWindow<TimelineGraphWindow> s_graph;

// The canvas hands its paint to the window.
class GraphCanvas : public QWidget {
public:
    // The canvas is a child of the window's central widget, so it is destroyed together with the
    // window that m_window points to.
    GraphCanvas(TimelineGraphWindow *window, QWidget *parent) : QWidget(parent), m_window(window) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        m_window->graphCanvas_Paint(g);
    }
    bool event(QEvent *e) override
    {
        // Asks the window for the whole label under the cursor. An empty answer hides any tooltip
        // that is showing. Returning true keeps QWidget from handling the event as well.
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            const QString whole = m_window->labelToolTip(help->pos());
            if (whole.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), whole, this);
            return true;
        }
        return QWidget::event(e);
    }

private:
    TimelineGraphWindow *m_window;
};

} // namespace

TimelineGraphWindow *TimelineGraphWindow::existing() { return s_graph.existing(); }

TimelineGraphWindow *TimelineGraphWindow::showWindow(const AppContext &ctx)
{
    // The factory lambda runs only when no window exists yet. It uses ctx during this call only.
    return s_graph.show([&ctx] { return new TimelineGraphWindow(ctx); });
}

TimelineGraphWindow::TimelineGraphWindow(const AppContext &ctx) : QMainWindow(nullptr, kWindowFrame), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TimelineGraphWindow"));
    // Closing therefore runs the destructor, so the next showWindow() builds a new window with new
    // data.
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    createControls();
    addMenuHandlers();
}

TimelineGraphWindow::~TimelineGraphWindow()
{
    // Unregistering from the menu bar and from s_graph lets existing() return nullptr once this
    // window is gone.
    MainMenuBar::instance().forgetWindow(this);
    s_graph.forget(this);
}

void TimelineGraphWindow::buildLayout()
{
    setWindowTitle(QStringLiteral("Untitled"));
    MainMenuBar::instance().installOn(this);
    // The content below the menu bar is 1478 x 698.
    const int barHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    resize(1478, 698 + barHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void TimelineGraphWindow::createControls()
{
    // The canvas keeps 10 pixels to the left and right and follows the window.
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(10, 0, 10, 0);
    graphCanvas = new GraphCanvas(this, central);
    graphCanvas->setObjectName(QStringLiteral("graphCanvas"));
    graphCanvas->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(graphCanvas);
}

void TimelineGraphWindow::addMenuHandlers()
{
    // File Close, while bound to this window, closes only this window.
    MainMenuBar::instance().bindWindowHandler(this, MenuCommand::FileClose, [this] { return onFileClose(); });
}

bool TimelineGraphWindow::onFileClose()
{
    close();
    return true;
}

void TimelineGraphWindow::init()
{
    TimelineGraphData::Inputs in;
    in.stations = m_ctx.session.stations();
    BeaconCore &core = m_ctx.core;
    // Forwards the station index, the buffer and its capacity to the core and returns what the
    // core returns.
    in.timestamps = [&core](int32_t index, uint32_t *times, int32_t capacity) {
        return core.get_timestamps_for_station(index, times, capacity);
    };
    in.minimumCountsToDisplay = m_ctx.prefs.minimumCountsToDisplay;
    in.ourLat = m_ctx.prefs.ourLat;
    in.ourLon = m_ctx.prefs.ourLon;
    // Converts the Unix time into seconds since 1904 by adding kSecondsFrom1904To1970.
    in.nowSecondsSince1904 = double(QDateTime::currentSecsSinceEpoch()) + double(kSecondsFrom1904To1970);
    data.init(in);
    if (data.dataReady)
        setWindowTitle(data.title());
}

void TimelineGraphWindow::graphCanvas_Paint(QPainter &g)
{
    // init() is tried on every paint until dataReady becomes true. A build that finishes without
    // data is tried again on the next paint.
    if (!data.dataReady) {
        try {
            init();
        } catch (...) {
            // Reported once per window, after the paint: a message box inside
            // a paint would paint again and report again.  Later paints retry.
            if (!m_errorReported) {
                m_errorReported = true;
                std::exception_ptr error = std::current_exception();
                // The exception is carried in an exception_ptr and handled on a later turn of the
                // event loop. The early return below means this paint draws nothing.
                QTimer::singleShot(0, qApp, [error] { handleUnhandledException(error); });
            }
            return;
        }
    }
    // The layout is computed again on every paint, so a resized canvas is laid out anew on its
    // next paint.
    TimelineGraphPainter::paint(g, data, layout());
}

TimelineGraphLayout TimelineGraphWindow::layout() const
{
    // Depends on the canvas's current width, height and font.
    return TimelineGraphLayouts::layOut(data, m_ctx.session.stations(), graphCanvas->width(), graphCanvas->height(),
                                        graphCanvas->font(), graphCanvas);
}

// Builds a whole layout just to find the label at this one point.
QString TimelineGraphWindow::labelToolTip(QPoint canvasPoint) const { return layout().labelToolTip(canvasPoint); }
