// The station map window in a running application object (offscreen, probe
// library): the view settings read at opening and stored at closing, the
// Zoom In / Zoom Out items of the shared menu bar, the draining of the
// summary's receivedStations by each paint in the default mode, the show-all
// mode, the title tick, and one rendering of the shipped boundary lines with
// marks saved as a PNG.
#include "ProbeApp.h"
#include "ScopedPrompts.h"
#include "Settle.h"
#include "WaitFor.h"

#include "app/AppObject.h"
#include "charts/StationMapWindow.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "recording/IqFeedTimer.h"
#include "summary/MainWindow.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

namespace {

// Table order: Sandy Hook 0, English Turn 1, Detroit 2, Whidbey Island 3,
// Dziwnow 4 (far outside a map of the US), a station at the pole 5.
const QByteArray kListing = "286;200;804;8;8;Sandy Hook, NJ;United States of America;40.45;-74\r\n"
                            "293;200;814;28;28;English Turn, LA;United States of America;29.8783;-89.9417\r\n"
                            "319;200;838;116;116;Detroit, MI;United States of America;42.1784123;-83.0571791\r\n"
                            "302;100;888;276;276;Whidbey Island, WA;United States of America;48.3133;-122.6967\r\n"
                            "283.5;100;481;741;741;Dziwnow;Republic of Poland;54.167;14.7333\r\n"
                            "300;100;999;998;998;Pole;Nowhere;90;0\r\n";

QByteArray shippedStateLines()
{
    QFile f(QStringLiteral(MDGPS_STATELINE_PATH));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StationMapWindowTest : public ::testing::Test {
protected:
    // Opens the application with these map settings.
    void start(const PreferencesRecord &prefs)
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        Prompts::install(&prompts);
        tmp.writeListing(kListing);
        const QByteArray lines = shippedStateLines();
        ASSERT_FALSE(lines.isEmpty());
        testsupport::writeFile(tmp.filePath(QStringLiteral("app/Resources/stateline.txt")), lines);
        tmp.writePreferences(prefs);
        app = testsupport::startApp();
        ctx.emplace(app->context());
        main = MainWindow::existing();
        ASSERT_TRUE(main);
        main->summaryRefreshTimer->stop(); // the lists are the test's
        main->queueTimer->stop();
        main->iqFeedTimer->stop();
        ASSERT_EQ(main->stations()->numStations(), 6);
    }
    void TearDown() override
    {
        if (StationMapWindow *w = StationMapWindow::existing())
            w->close();
        QApplication::processEvents();
        testsupport::stopApp(app);
        Prompts::install(nullptr);
    }

    static PreferencesRecord prefsWith(qint64 width, qint64 height, double lat, double lon, qint64 zoom)
    {
        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.mapWidth = width;
        prefs.mapHeight = height;
        prefs.mapLatCenter = lat;
        prefs.mapLonCenter = lon;
        prefs.mapZoom = zoom;
        return prefs;
    }

    // One paint of the canvas into a picture of its size.
    static QImage paint(StationMapWindow *w)
    {
        QImage image(w->mapCanvas->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter g(&image);
        w->mapCanvas_Paint(g);
        return image;
    }

    static void closeAndSettle(StationMapWindow *w)
    {
        QPointer<StationMapWindow> guard(w);
        EXPECT_TRUE(w->close());
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "the window is deleted when it closes";
        EXPECT_EQ(StationMapWindow::existing(), nullptr);
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
    std::optional<AppContext> ctx;
    MainWindow *main = nullptr;
};

TEST_F(StationMapWindowTest, FirstRunSettingsOpenAtTheCreatedSizeOnTheListener)
{
    // A width of 101 is taken, a height of 100 is not; a centre on the prime
    // meridian is not used; no scale.
    start(prefsWith(101 + 700, 100, 51.5, 0.0, 0));
    StationMapWindow *w = StationMapWindow::instance(*ctx);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DGPS Stations"));
    EXPECT_EQ(w->mapCanvas->size(), QSize(801, 480));
    EXPECT_EQ(w->view().centerLat, 40.0);
    EXPECT_EQ(w->view().centerLon, -77.0);
    EXPECT_EQ(w->view().mapScale, 3000.0);
    EXPECT_GT(w->stateLines().size(), 50u);
    EXPECT_TRUE(w->hasMapPicture());
    EXPECT_EQ(w->projection().centerX, (-77.0 + 180.0) * (3000.0 / 360.0) - 801 / 2.0);
    EXPECT_TRUE(w->refreshTimer->isActive());
    EXPECT_EQ(w->refreshTimer->interval(), 1000);
    EXPECT_EQ(StationMapWindow::showWindow(*ctx), w) << "a second request only brings it to the front";

    // Closing stores the view, truncated scale included.
    closeAndSettle(w);
    EXPECT_EQ(appObject().mapZoom, 3000);
    EXPECT_EQ(appObject().mapWidth, 801);
    EXPECT_EQ(appObject().mapHeight, 480);
    EXPECT_EQ(appObject().mapLatCenter, 40.0);
    EXPECT_EQ(appObject().mapLonCenter, -77.0);
}

TEST_F(StationMapWindowTest, StoredViewIsTakenAndZoomMenuItemsScaleAboutTheMiddle)
{
    start(prefsWith(900, 600, 45.5, -93.25, 4500));
    StationMapWindow *w = StationMapWindow::showWindow(*ctx);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    EXPECT_EQ(w->mapCanvas->size(), QSize(900, 600));
    EXPECT_EQ(w->view().mapScale, 4500.0);

    MainMenuBar &bar = MainMenuBar::instance();
    bar.refresh();
    EXPECT_TRUE(bar.item(QStringLiteral("EditZoomIn"))->isEnabled());
    EXPECT_TRUE(bar.item(QStringLiteral("EditZoomOut"))->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bar.choose(QStringLiteral("EditZoomIn")));
    EXPECT_FALSE(w->hasMapPicture()) << "a zoom drops the picture";
    EXPECT_DOUBLE_EQ(w->view().mapScale, 4500 * 1.3 * 1.3 * 1.3);
    EXPECT_TRUE(bar.choose(QStringLiteral("EditZoomOut")));
    EXPECT_DOUBLE_EQ(w->view().mapScale, 4500 * 1.3 * 1.3);

    paint(w);
    EXPECT_TRUE(w->hasMapPicture());
    // The centre stays in the middle of the picture at every scale.
    EXPECT_NEAR(w->projection().x(-93.25), 450.0, 1e-6);
    EXPECT_NEAR(w->projection().y(45.5), 300.0, 1e-6);

    // A drag step pans and drops the picture.
    EXPECT_TRUE(w->mapCanvas_MouseDown(100, 100));
    w->mapCanvas_MouseDrag(110, 100);
    EXPECT_FALSE(w->hasMapPicture());
    EXPECT_DOUBLE_EQ(w->view().centerLon, -93.25 - 10 / (4500 * 1.3 * 1.3 / 360));

    const double lon = w->view().centerLon;
    closeAndSettle(w);
    EXPECT_EQ(appObject().mapZoom, 7605); // 4500 x 1.69, truncated
    EXPECT_EQ(appObject().mapWidth, 900);
    EXPECT_EQ(appObject().mapHeight, 600);
    EXPECT_EQ(appObject().mapLatCenter, 45.5);
    EXPECT_EQ(appObject().mapLonCenter, lon);
}

TEST_F(StationMapWindowTest, DefaultModeDrainsReceivedStationsAndShowAllKeepsThem)
{
    start(prefsWith(0, 0, 0, 0, 0));
    StationMapWindow *w = StationMapWindow::instance(*ctx); // not shown: only the test paints
    w->refreshTimer->stop();                                // and ticks
    for (int64_t i = 0; i < 6; ++i)
        main->stations()->setCount(i, 3);

    appObject().session().summary().receivedStations = {2, 0, 2, 1, 5, 0};
    paint(w);
    EXPECT_EQ(w->lastMarked(), QVector<int64_t>({2, 0, 1, 5}));
    EXPECT_TRUE(appObject().session().summary().receivedStations.isEmpty());

    // A zoom and a drag repaint with nothing new: the marks shown stay, drawn
    // where the new view puts them.
    EXPECT_TRUE(w->onEditZoomIn());
    ASSERT_TRUE(w->mapCanvas_MouseDown(100, 100));
    w->mapCanvas_MouseDrag(130, 90);
    const QImage moved = paint(w);
    EXPECT_EQ(w->lastMarked(), QVector<int64_t>({2, 0, 1, 5}));
    const double sandyX = w->projection().x(main->stations()->getLon(0));
    const double sandyY = w->projection().y(main->stations()->getLat(0));
    ASSERT_TRUE(QRectF(0, 0, moved.width(), moved.height()).contains(sandyX, sandyY));
    EXPECT_EQ(moved.pixelColor(int(sandyX), int(sandyY)), QColor(255, 0, 0));

    // Newly heard stations take the place of the old marks.
    appObject().session().summary().receivedStations = {3};
    paint(w);
    EXPECT_EQ(w->lastMarked(), QVector<int64_t>({3}));

    // Show-all: the summary's order; a count fallen below the minimum is left out.
    appObject().showAllStationsInMap = true;
    appObject().minimumCountsToDisplay = 2;
    main->stations()->setCount(3, 1);
    appObject().session().summary().stationDisplayArray = {3, 1, 0};
    appObject().session().summary().receivedStations = {4};
    paint(w);
    EXPECT_EQ(w->lastMarked(), QVector<int64_t>({1, 0}));
    EXPECT_EQ(appObject().session().summary().receivedStations, QVector<int64_t>({4}));
    EXPECT_EQ(appObject().session().summary().stationDisplayArray, QVector<int64_t>({3, 1, 0}));

    // The tick titles the window with the signal time, once there is one.
    // Unix second 0 names no date.
    Session &session = appObject().session();
    const Session::SignalTimeHold hold = session.takeSignalTime(Session::SignalTimeSource::Recordings);
    ASSERT_TRUE(session.setSignalTime(hold, 2082844800.0));
    w->onRefreshTimer();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DGPS Stations"));
    ASSERT_TRUE(session.setSignalTime(hold, 1615733999.0 + 2082844800.0)); // 2021-03-14 14:59:59
    w->onRefreshTimer();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DGPS Stations ")
                                    + QLocale::system().toString(QDate(2021, 3, 14), QLocale::LongFormat)
                                    + QStringLiteral(" 14:59:59"));
}

// Stations heard, then Clear All Counts, then others heard, then the map opened for the first
// time: only the others are drawn, and the same holds for marks already on an open map.
TEST_F(StationMapWindowTest, AStationWhoseCountTheUserClearedIsNotMarked)
{
    start(prefsWith(0, 0, 0, 0, 0));
    const auto choose = [this](const char *item) {
        main->activateWindow();
        QApplication::setActiveWindow(main);
        return MainMenuBar::instance().choose(QLatin1String(item));
    };
    const auto isMarked = [this](const QImage &image, StationMapWindow *w, int64_t station) {
        const double x = w->projection().x(main->stations()->getLon(station));
        const double y = w->projection().y(main->stations()->getLat(station));
        return QRectF(0, 0, image.width(), image.height()).contains(x, y)
               && image.pixelColor(int(x), int(y)) == QColor(255, 0, 0);
    };
    main->stations()->setCount(0, 5); // Sandy Hook heard, seen by the summary's refresh
    main->updateStationSummary();
    ASSERT_TRUE(choose("EditClearCounts"));
    ASSERT_EQ(main->stations()->getCount(0), 0);
    main->stations()->setCount(2, 3); // then Detroit and English Turn
    main->stations()->setCount(1, 2);
    main->updateStationSummary();

    StationMapWindow *w = StationMapWindow::instance(*ctx); // not shown: only the test paints
    w->refreshTimer->stop();
    QImage image = paint(w);
    EXPECT_FALSE(isMarked(image, w, 0)) << "Sandy Hook, cleared before the map opened, is drawn as received";
    EXPECT_TRUE(isMarked(image, w, 2));
    EXPECT_TRUE(isMarked(image, w, 1));
    EXPECT_EQ(w->lastMarked().size(), 2) << "in the order the summary saw them rise";

    // The marks on an open map stay through repaints, until the user clears their counts.
    image = paint(w);
    EXPECT_TRUE(isMarked(image, w, 2)) << "a repaint with nothing new keeps the marks";
    ASSERT_TRUE(choose("EditClearCounts"));
    main->updateStationSummary();
    image = paint(w);
    EXPECT_FALSE(isMarked(image, w, 2)) << "Detroit, cleared while the map showed it, is still drawn";
    EXPECT_FALSE(isMarked(image, w, 1));
    EXPECT_TRUE(w->lastMarked().isEmpty());
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(StationMapWindowTest, ChangedMapSettingsRepaintWithoutAZoomOrDrag)
{
    start(prefsWith(0, 0, 0, 0, 0));
    StationMapWindow *w = StationMapWindow::showWindow(*ctx);
    w->refreshTimer->stop(); // the test ticks by hand
    PaintCounter counter;
    w->mapCanvas->installEventFilter(&counter);
    for (int64_t i = 0; i < 6; ++i)
        main->stations()->setCount(i, 3);
    appObject().session().summary().stationDisplayArray = {2, 0};
    // The first paint of the shown window comes before the ticks are counted.
    ASSERT_TRUE(testsupport::waitFor([&] { return counter.paints > 0; }))
        << "the shown map never painted; visible " << w->isVisible() << ", exposed "
        << (w->windowHandle() && w->windowHandle()->isExposed());
    testsupport::settle();
    counter.paints = 0;

    // Nothing changed, nothing newly heard: the tick paints nothing.
    w->onRefreshTimer();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    // "Show all received stations in map" ticked: the next tick paints the summary's stations.
    appObject().showAllStationsInMap = true;
    w->onRefreshTimer();
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(w->lastMarked(), QVector<int64_t>({2, 0}));

    // "Show counts in map" ticked: painted again, once.
    counter.paints = 0;
    appObject().showCountsInMap = true;
    w->onRefreshTimer();
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    counter.paints = 0;
    w->onRefreshTimer();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    w->mapCanvas->removeEventFilter(&counter);
}

// An open map, heard stations marked by its own paints, then the user clears a count from the
// main window: the map's next refresh ticks take that mark away, with nothing else painting
// the map.  What the map shows is read from the window's copy on the screen, never painted by
// the test.
class AnOpenMap : public StationMapWindowTest, public ::testing::WithParamInterface<const char *> {
protected:
    // The canvas as the window last painted it by itself.
    static QImage onScreen(StationMapWindow *w)
    {
        const QPoint at = w->mapCanvas->mapTo(w, QPoint(0, 0));
        return w->screen()
            ->grabWindow(w->winId(), at.x(), at.y(), w->mapCanvas->width(), w->mapCanvas->height())
            .toImage();
    }
    bool shows(StationMapWindow *w, int64_t station) const
    {
        const QImage image = onScreen(w);
        const double x = w->projection().x(main->stations()->getLon(station));
        const double y = w->projection().y(main->stations()->getLat(station));
        return QRectF(0, 0, image.width(), image.height()).contains(x, y)
               && image.pixelColor(int(x), int(y)) == QColor(255, 0, 0);
    }
};

TEST_P(AnOpenMap, DropsTheMarkOfACountTheUserClearsAtItsNextTicks)
{
    const QString command = QLatin1String(GetParam());
    const bool clearsAll = command == QLatin1String("EditClearCounts");
    start(prefsWith(0, 0, 0, 0, 0));
    StationMapWindow *w = StationMapWindow::showWindow(*ctx);
    w->refreshTimer->setInterval(50); // its own ticks, only sooner
    int ticks = 0;
    QObject::connect(w->refreshTimer, &QTimer::timeout, w, [&ticks] { ++ticks; });

    // Sandy Hook and Detroit heard, seen by the summary's refresh: the map marks them by itself.
    main->stations()->setCount(0, 5);
    main->stations()->setCount(2, 3);
    main->updateStationSummary();
    ASSERT_TRUE(testsupport::waitFor([&] { return shows(w, 0) && shows(w, 2); }))
        << "the open map never marked the heard stations: Sandy Hook " << (shows(w, 0) ? "marked" : "not marked")
        << ", Detroit " << (shows(w, 2) ? "marked" : "not marked") << " after " << ticks << " ticks";

    // The command, on Sandy Hook's row for Delete Timestamps.
    const int row = int(appObject().session().summary().stationDisplayArray.indexOf(0));
    ASSERT_GE(row, 0);
    main->summaryList->selectRow(row);
    main->activateWindow();
    QApplication::setActiveWindow(main);
    ASSERT_TRUE(MainMenuBar::instance().choose(command));
    ASSERT_EQ(main->stations()->getCount(0), 0);

    const int after = ticks;
    ASSERT_TRUE(testsupport::waitFor([&] { return ticks >= after + 3; }))
        << "the map's refresh timer ticked " << ticks - after << " times";
    EXPECT_FALSE(shows(w, 0)) << "Sandy Hook, cleared while the map showed it, is still marked " << ticks - after
                              << " refresh ticks later";
    EXPECT_EQ(shows(w, 2), !clearsAll) << "Detroit, whose count is " << main->stations()->getCount(2);
}

INSTANTIATE_TEST_SUITE_P(ClearAllCountsAndDeleteTimestamps, AnOpenMap,
                         ::testing::Values("EditClearCounts", "EditDeleteTimestamps"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

TEST_F(StationMapWindowTest, RendersBoundaryLinesAndLabelledMarks)
{
    start(prefsWith(900, 560, 39.0, -97.0, 5200));
    StationMapWindow *w = StationMapWindow::instance(*ctx);
    for (int64_t i = 0; i < 6; ++i)
        main->stations()->setCount(i, 10 + i);
    appObject().showCountsInMap = true;
    appObject().session().summary().receivedStations = {0, 1, 2, 3, 4, 5};
    const QImage image = paint(w);
    ASSERT_TRUE(image.save(QStringLiteral(MDGPS_MAP_PNG)));

    // Each station's dot is red at its projected point.
    for (int64_t i : {0, 1, 2, 3}) {
        const double x = w->projection().x(main->stations()->getLon(i));
        const double y = w->projection().y(main->stations()->getLat(i));
        ASSERT_TRUE(QRectF(0, 0, 900, 560).contains(x, y)) << i;
        EXPECT_EQ(image.pixelColor(int(x), int(y)), QColor(255, 0, 0)) << i;
    }
    // Blue boundary lines on a white ground, and black labels.
    qsizetype blue = 0, white = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c == QColor(0, 0, 255);
            white += c == QColor(255, 255, 255);
            black += c == QColor(0, 0, 0);
        }
    EXPECT_GT(blue, 5000);
    EXPECT_GT(white, image.width() * image.height() / 2);
    EXPECT_GT(black, 100);
}

TEST_F(StationMapWindowTest, EuropeShowsBordersAndCoastsAroundItsStations)
{
    // A listener's view of the Baltic, far from any US line.
    start(prefsWith(900, 560, 54.0, 14.0, 12000));
    StationMapWindow *w = StationMapWindow::instance(*ctx);
    main->stations()->setCount(4, 7);
    appObject().session().summary().receivedStations = {4};
    const QImage image = paint(w);

    qsizetype blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blue += image.pixelColor(x, y) == QColor(0, 0, 255);
    EXPECT_GT(blue, 5000) << "coasts of the Baltic and the borders of its countries";

    const double x = w->projection().x(main->stations()->getLon(4));
    const double y = w->projection().y(main->stations()->getLat(4));
    EXPECT_EQ(image.pixelColor(int(x), int(y)), QColor(255, 0, 0));
    // Dziwnow lies on the coast: a boundary line passes within a few pixels.
    bool nearLine = false;
    for (int dy = -8; dy <= 8 && !nearLine; ++dy)
        for (int dx = -8; dx <= 8 && !nearLine; ++dx)
            nearLine = image.pixelColor(int(x) + dx, int(y) + dy) == QColor(0, 0, 255);
    EXPECT_TRUE(nearLine);
}

} // namespace
