#include "model/Epoch.h"
#include "charts/TimelineGraphWindow.h"

#include "app/AppObject.h"
#include "ui/MainMenuBar.h"
#include "ui/UnhandledError.h"
#include "charts/TimelineGraphPainter.h"
#include "engine/BeaconCore.h"
#include "summary/MainWindow.h"
#include "model/DGPSStationsClass.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

GraphingWindow *g_graph = nullptr;

// The canvas hands its paint to the window.
class GraphCanvas : public QWidget {
public:
    GraphCanvas(GraphingWindow *window, QWidget *parent) : QWidget(parent), m_window(window) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        m_window->Canvas1_Paint(g);
    }

private:
    GraphingWindow *m_window;
};

} // namespace

GraphingWindow *GraphingWindow::instance()
{
    if (!g_graph)
        g_graph = new GraphingWindow;
    return g_graph;
}

GraphingWindow *GraphingWindow::existing() { return g_graph; }

GraphingWindow *GraphingWindow::showWindow()
{
    GraphingWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

GraphingWindow::GraphingWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("GraphingWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
}

GraphingWindow::~GraphingWindow()
{
    if (g_graph == this)
        g_graph = nullptr;
}

void GraphingWindow::Layout()
{
    setWindowTitle(QStringLiteral("Untitled"));
    MainMenuBar::instance().installOn(this);
    // The content below the menu bar is 1478 x 698.
    const int barHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    resize(1478, 698 + barHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void GraphingWindow::CreateControls()
{
    // The canvas keeps 10 pixels to the left and right and follows the window.
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(10, 0, 10, 0);
    Canvas1 = new GraphCanvas(this, central);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(Canvas1);
}

void GraphingWindow::AddMenuHandlers()
{
    MainMenuBar::instance().bindWindowHandler(this, QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

bool GraphingWindow::_FileClose_Action()
{
    close();
    return true;
}

void GraphingWindow::init()
{
    MainWindow *main = MainWindow::existing();
    TimelineGraphData::Inputs in;
    in.stations = main ? main->stations() : nullptr;
    in.timestamps = [](int32_t index, uint32_t *times, int32_t capacity) {
        return BeaconCore::instance().get_timestamps_for_station(index, times, capacity);
    };
    in.minimumCountsToDisplay = App().minimumCountsToDisplay;
    in.ourLat = App().ourLat;
    in.ourLon = App().ourLon;
    in.nowSecondsSince1904 = double(QDateTime::currentSecsSinceEpoch()) + double(kSecondsFrom1904To1970);
    data.init(in);
    if (data.dataReady)
        setWindowTitle(data.title());
}

void GraphingWindow::Canvas1_Paint(QPainter &g)
{
    if (!data.dataReady) {
        try {
            init();
        } catch (...) {
            // Reported once per window, after the paint: a message box inside
            // a paint would paint again and report again.  Later paints retry.
            if (!m_errorReported) {
                m_errorReported = true;
                std::exception_ptr error = std::current_exception();
                QTimer::singleShot(0, qApp, [error] { handleUnhandledException(error); });
            }
            return;
        }
    }
    MainWindow *main = MainWindow::existing();
    TimelineGraphPainter::paint(g, data, main ? main->stations() : nullptr, Canvas1->width(), Canvas1->height());
}
