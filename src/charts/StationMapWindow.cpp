#include "charts/StationMapWindow.h"

#include "app/AppObject.h"
#include "ui/MainMenuBar.h"
#include "model/ResourceTexts.h"
#include "summary/MainWindow.h"
#include "model/DGPSStationsClass.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

#include <cmath>

namespace {

DGPSStationsWindow *g_window = nullptr;

// Marks farther than this outside the canvas cannot show and are not drawn.
constexpr double kMarkMargin = 10000.0;
// Line segments are cut to the picture with this margin before drawing.
constexpr double kLineMargin = 16.0;

} // namespace

// The map's drawing surface: fills the window, takes no focus, and hands its
// paint, press, drag and resize to the window.
class StationMapCanvas : public QWidget {
public:
    explicit StationMapCanvas(DGPSStationsWindow *window) : QWidget(window), m_window(window)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        m_window->Canvas1_Paint(g);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint p = event->position().toPoint();
        if (m_window->Canvas1_MouseDown(p.x(), p.y()))
            event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() == Qt::NoButton)
            return;
        const QPoint p = event->position().toPoint();
        m_window->Canvas1_MouseDrag(p.x(), p.y());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_window->dropPicture();
    }

private:
    DGPSStationsWindow *m_window;
};

DGPSStationsWindow *DGPSStationsWindow::instance()
{
    if (!g_window)
        g_window = new DGPSStationsWindow;
    return g_window;
}

DGPSStationsWindow *DGPSStationsWindow::existing() { return g_window; }

DGPSStationsWindow *DGPSStationsWindow::showWindow()
{
    DGPSStationsWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

DGPSStationsWindow::DGPSStationsWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("DGPSStationsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
    Event_Open();
}

DGPSStationsWindow::~DGPSStationsWindow()
{
    if (g_window == this)
        g_window = nullptr;
}

void DGPSStationsWindow::Layout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("DGPS Stations"));
}

void DGPSStationsWindow::CreateControls()
{
    Canvas1 = new StationMapCanvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    setCentralWidget(Canvas1);

    // The sizes are those of the map: the menu bar comes on top.
    const int bar = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    setMinimumSize(kCreatedWidth, kCreatedHeight + bar);
    setMaximumSize(32000, 32000);
    resize(kCreatedWidth, kCreatedHeight + bar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    Timer1->start();
}

void DGPSStationsWindow::AddMenuHandlers()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindWindowHandler(this, QStringLiteral("EditZoomIn"), [this] { return _EditZoomIn_Action(); });
    bar.bindWindowHandler(this, QStringLiteral("EditZoomOut"), [this] { return _EditZoomOut_Action(); });
}

void DGPSStationsWindow::Event_Open()
{
    if (AppObject::exists()) {
        const AppObject &app = App();
        const int bar = menuWidget() ? menuWidget()->sizeHint().height() : 0;
        const int64_t w = StationMapView::openingSide(app.prefsMapWidth, kCreatedWidth);
        const int64_t h = StationMapView::openingSide(app.prefsMapHeight, kCreatedHeight);
        resize(int(qMin<int64_t>(w, 32000)), int(qMin<int64_t>(h + bar, 32000)));
        m_view.openFrom(app);
    }
    if (layout())
        layout()->activate(); // the canvas takes the window's size before the first picture

    setCursor(Qt::WaitCursor);
    ReadMapFiles();
    CreateMapPicture();
    Canvas1->repaint();
    unsetCursor();
}

void DGPSStationsWindow::ReadMapFiles() { BoundaryLines::ReadMapText(stateline(), m_stateLines); }

void DGPSStationsWindow::CreateMapPicture()
{
    m_projection.mapScale = m_view.mapScale;
    m_projection.centerLat = m_view.centerLat;
    m_projection.centerLon = m_view.centerLon;
    const int width = Canvas1->width();
    const int height = Canvas1->height();
    m_mapPicture = QImage(qMax(width, 1), qMax(height, 1), QImage::Format_ARGB32_Premultiplied);
    m_mapPicture.fill(Qt::white);

    QPainter g(&m_mapPicture);
    QPen pen(QColor(0, 0, 255));
    pen.setWidthF(2.0);
    pen.setCapStyle(Qt::SquareCap); // a segment of zero length still shows as a 2 x 2 dot
    pen.setJoinStyle(Qt::MiterJoin);
    g.setPen(pen);
    const double left = -kLineMargin, top = -kLineMargin;
    const double right = width + kLineMargin, bottom = height + kLineMargin;
    BoundaryLines::DrawMapLines(m_stateLines, m_projection, width, height,
                                [&](double x1, double y1, double x2, double y2) {
                                    if (BoundaryLines::clipSegment(x1, y1, x2, y2, left, top, right, bottom))
                                        g.drawLine(QPointF(x1, y1), QPointF(x2, y2));
                                });
}

void DGPSStationsWindow::dropPicture()
{
    m_mapPicture = QImage();
    if (Canvas1)
        Canvas1->update();
}

void DGPSStationsWindow::Canvas1_Paint(QPainter &g)
{
    if (m_mapPicture.isNull())
        CreateMapPicture();
    g.drawImage(QPointF(0, 0), m_mapPicture);

    MainWindow *main = MainWindow::existing();
    if (!main || !main->stations() || !AppObject::exists()) {
        m_lastMarked.clear();
        return;
    }
    const DGPSStationsClass &stations = *main->stations();
    const AppObject &app = App();
    const bool showAll = app.prefsShowAllStationsInMap;
    QVector<int64_t> marks = StationMapView::stationsToMark(
        showAll, App().session().summary().stationDisplayArray, App().session().summary().receivedStations,
        [&stations](int64_t i) { return stations.GetCount(i); }, app.minimumCountsToDisplay);
    // By default a paint that finds no new station (a zoom, a drag, a resize,
    // an uncovered window) draws again the marks already on the map: they
    // stay until newly heard stations take their place.
    if (showAll || !marks.isEmpty())
        m_lastMarked = std::move(marks);
    for (int64_t station : m_lastMarked)
        markStation(g, station);
}

void DGPSStationsWindow::markStation(QPainter &g, int64_t station)
{
    const DGPSStationsClass &stations = *MainWindow::existing()->stations();
    const double x = m_projection.x(stations.GetLon(station));
    const double y = m_projection.y(stations.GetLat(station));
    // Poles and extreme scales put a station at no finite or sensible place.
    if (!std::isfinite(x) || !std::isfinite(y) || x < -kMarkMargin || y < -kMarkMargin
        || x > Canvas1->width() + kMarkMargin || y > Canvas1->height() + kMarkMargin)
        return;

    g.save();
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 0, 0));
    g.drawEllipse(QRectF(x - 2, y - 2, 5, 5));

    QFont font = g.font();
    font.setBold(true);
    font.setPixelSize(14);
    g.setFont(font);
    g.setPen(QColor(0, 0, 0));
    const QString label = StationMapView::label(QString::fromUtf8(stations.GetCity(station)),
                                                stations.GetCount(station), App().prefsShowCountsInMap);
    g.drawText(QPointF(x, y), label); // left end at x, baseline at y, one line
    g.restore();
}

bool DGPSStationsWindow::Canvas1_MouseDown(int64_t x, int64_t y)
{
    m_view.press(x, y);
    return true;
}

void DGPSStationsWindow::Canvas1_MouseDrag(int64_t x, int64_t y)
{
    m_view.drag(x, y);
    dropPicture();
}

bool DGPSStationsWindow::_EditZoomIn_Action()
{
    m_view.zoomIn();
    dropPicture();
    return true;
}

bool DGPSStationsWindow::_EditZoomOut_Action()
{
    m_view.zoomOut();
    dropPicture();
    return true;
}

void DGPSStationsWindow::Timer1_Action()
{
    MainWindow *main = MainWindow::existing();
    if (main && !App().session().summary().receivedStations.isEmpty())
        Canvas1->update();
    if (AppObject::exists())
        setWindowTitle(StationMapView::title(App().session().currentTimeStamp));
}

bool DGPSStationsWindow::Event_CancelClose(bool)
{
    if (AppObject::exists())
        m_view.storeInto(App(), Canvas1->width(), Canvas1->height());
    return false;
}

void DGPSStationsWindow::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose())
        event->ignore();
    else
        event->accept();
}
