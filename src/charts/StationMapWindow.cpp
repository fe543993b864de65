#include "charts/StationMapWindow.h"

#include "model/PreferencesRecord.h"
#include "model/ResourceTexts.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/SingleWindow.h"
#include "ui/WindowFlags.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

SingleWindow<StationMapWindow> s_map;

// Marks farther than this outside the canvas cannot show and are not drawn.
constexpr double kMarkMargin = 10000.0;
// Line segments are cut to the picture with this margin before drawing.
constexpr double kLineMargin = 16.0;

} // namespace

// The map's drawing surface: fills the window, takes no focus, and hands its
// paint, press, drag and resize to the window.
class StationMapCanvas : public QWidget {
public:
    explicit StationMapCanvas(StationMapWindow *window) : QWidget(window), m_window(window)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        m_window->mapCanvas_Paint(g);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint p = event->position().toPoint();
        if (m_window->mapCanvas_MouseDown(p.x(), p.y()))
            event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() == Qt::NoButton)
            return;
        const QPoint p = event->position().toPoint();
        m_window->mapCanvas_MouseDrag(p.x(), p.y());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_window->dropPicture();
    }

private:
    StationMapWindow *m_window;
};

StationMapWindow *StationMapWindow::instance(const AppContext &ctx)
{
    return s_map.instance([&ctx] { return new StationMapWindow(ctx); });
}

StationMapWindow *StationMapWindow::existing() { return s_map.existing(); }

StationMapWindow *StationMapWindow::showWindow(const AppContext &ctx)
{
    return s_map.show([&ctx] { return new StationMapWindow(ctx); });
}

StationMapWindow::StationMapWindow(const AppContext &ctx) : QMainWindow(nullptr, kWindowFrame), m_ctx(ctx)
{
    setObjectName(QStringLiteral("StationMapWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    createControls();
    addMenuHandlers();
    onOpen();
}

StationMapWindow::~StationMapWindow()
{
    MainMenuBar::instance().forgetWindow(this);
    s_map.forget(this);
}

void StationMapWindow::buildLayout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("DGPS Stations"));
}

void StationMapWindow::createControls()
{
    mapCanvas = new StationMapCanvas(this);
    mapCanvas->setObjectName(QStringLiteral("mapCanvas"));
    setCentralWidget(mapCanvas);

    // The sizes are those of the map: the menu bar comes on top.
    const int bar = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    setMinimumSize(kCreatedWidth, kCreatedHeight + bar);
    setMaximumSize(32000, 32000);
    resize(kCreatedWidth, kCreatedHeight + bar);

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    refreshTimer->setInterval(1000);
    connect(refreshTimer, &QTimer::timeout, this, [this] { onRefreshTimer(); });
    refreshTimer->start();
    // The preferences window stores the settings as it closes, and the focus
    // then moves to another window.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { repaintIfSettingsChanged(); });
}

void StationMapWindow::addMenuHandlers()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindWindowHandler(this, MenuCommand::EditZoomIn, [this] { return onEditZoomIn(); });
    bar.bindWindowHandler(this, MenuCommand::EditZoomOut, [this] { return onEditZoomOut(); });
}

void StationMapWindow::onOpen()
{
    const PreferencesRecord &prefs = m_ctx.prefs;
    const int bar = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    const int64_t w = StationMapView::openingSide(prefs.mapWidth, kCreatedWidth);
    const int64_t h = StationMapView::openingSide(prefs.mapHeight, kCreatedHeight);
    resize(int(qMin<int64_t>(w, 32000)), int(qMin<int64_t>(h + bar, 32000)));
    m_view.openFrom(prefs);
    if (layout())
        layout()->activate(); // the canvas takes the window's size before the first picture

    setCursor(Qt::WaitCursor);
    readMapFiles();
    createMapPicture();
    mapCanvas->repaint();
    unsetCursor();
}

void StationMapWindow::readMapFiles() { BoundaryLines::readMapText(stateline(), m_stateLines); }

void StationMapWindow::createMapPicture()
{
    m_projection.mapScale = m_view.mapScale;
    m_projection.centerLat = m_view.centerLat;
    m_projection.centerLon = m_view.centerLon;
    const int width = mapCanvas->width();
    const int height = mapCanvas->height();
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
    BoundaryLines::drawMapLines(m_stateLines, m_projection, width, height,
                                [&](double x1, double y1, double x2, double y2) {
                                    if (BoundaryLines::clipSegment(x1, y1, x2, y2, left, top, right, bottom))
                                        g.drawLine(QPointF(x1, y1), QPointF(x2, y2));
                                });
}

void StationMapWindow::dropPicture()
{
    m_mapPicture = QImage();
    if (mapCanvas)
        mapCanvas->update();
}

void StationMapWindow::mapCanvas_Paint(QPainter &g)
{
    if (m_mapPicture.isNull())
        createMapPicture();
    g.drawImage(QPointF(0, 0), m_mapPicture);

    if (!m_ctx.session.stations()) {
        m_lastMarked.clear();
        return;
    }
    const StationTable &stations = *m_ctx.session.stations();
    StationSummary &summary = m_ctx.session.summary();
    const bool showAll = m_ctx.prefs.showAllStationsInMap;
    m_paintedShowAll = showAll;
    m_paintedShowCounts = m_ctx.prefs.showCountsInMap;
    QVector<int64_t> marks = StationMapView::stationsToMark(
        showAll, summary.stationDisplayArray, summary.receivedStations,
        [&stations](int64_t i) { return stations.getCount(i); }, m_ctx.prefs.minimumCountsToDisplay);
    // By default a paint that finds no new station (a zoom, a drag, a resize,
    // an uncovered window) draws again the marks already on the map: they
    // stay until newly heard stations take their place.
    if (showAll || !marks.isEmpty())
        m_lastMarked = std::move(marks);
    // A station whose count the user cleared since its mark was made (Clear All Counts,
    // Delete Timestamps) is no longer one received.
    m_lastMarked.removeIf([&stations](int64_t station) { return stations.getCount(station) <= 0; });
    for (int64_t station : m_lastMarked)
        markStation(g, station);
}

void StationMapWindow::markStation(QPainter &g, int64_t station)
{
    const StationTable &stations = *m_ctx.session.stations();
    const double x = m_projection.x(stations.getLon(station));
    const double y = m_projection.y(stations.getLat(station));
    // Poles and extreme scales put a station at no finite or sensible place.
    if (!std::isfinite(x) || !std::isfinite(y) || x < -kMarkMargin || y < -kMarkMargin
        || x > mapCanvas->width() + kMarkMargin || y > mapCanvas->height() + kMarkMargin)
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
    const QString label = StationMapView::label(QString::fromUtf8(stations.getCity(station)),
                                                stations.getCount(station), m_ctx.prefs.showCountsInMap);
    g.drawText(QPointF(x, y), label); // left end at x, baseline at y, one line
    g.restore();
}

bool StationMapWindow::mapCanvas_MouseDown(int64_t x, int64_t y)
{
    m_view.press(x, y);
    return true;
}

void StationMapWindow::mapCanvas_MouseDrag(int64_t x, int64_t y)
{
    m_view.drag(x, y);
    dropPicture();
}

bool StationMapWindow::onEditZoomIn()
{
    m_view.zoomIn();
    dropPicture();
    return true;
}

bool StationMapWindow::onEditZoomOut()
{
    m_view.zoomOut();
    dropPicture();
    return true;
}

void StationMapWindow::repaintIfSettingsChanged()
{
    if (m_ctx.prefs.showAllStationsInMap != m_paintedShowAll
        || m_ctx.prefs.showCountsInMap != m_paintedShowCounts)
        mapCanvas->update();
}

bool StationMapWindow::marksACleared() const
{
    const StationTable *stations = m_ctx.session.stations();
    return stations && std::any_of(m_lastMarked.cbegin(), m_lastMarked.cend(), [stations](int64_t station) {
               return stations->getCount(station) <= 0;
           });
}

void StationMapWindow::onRefreshTimer()
{
    // Newly heard stations, and marks of stations whose count the user has
    // cleared since (Clear All Counts, Delete Timestamps): the paint draws the
    // one and drops the other.
    if (m_ctx.session.stations() && (!m_ctx.session.summary().receivedStations.isEmpty() || marksACleared()))
        mapCanvas->update();
    else
        repaintIfSettingsChanged();
    setWindowTitle(StationMapView::title(m_ctx.session.signalTime()));
}

bool StationMapWindow::onCancelClose(bool)
{
    m_view.storeInto(m_ctx.prefs, mapCanvas->width(), mapCanvas->height());
    return false;
}

void StationMapWindow::closeEvent(QCloseEvent *event)
{
    if (onCancelClose())
        event->ignore();
    else
        event->accept();
}
