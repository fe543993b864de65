// The Graphing Window in a running application (offscreen, probe library):
// the main window's "Graphing Window" command opens one window, the first
// paint builds the graph once from scripted logging times, and a render at
// the initial size shows rows, marks, the daylight band and the time axis.
#include "charts/TimelineGraphWindow.h"
#include "charts/TimelineGraphLayout.h"
#include "charts/TimelineGraphPainter.h"
#include "model/Epoch.h"

#include "ControlLayout.h"
#include "ProbeApp.h"
#include "Settle.h"

#include "app/AppObject.h"
#include "model/DateTimeText.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "recording/IqFeedTimer.h"
#include "summary/MainWindow.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const QByteArray kListing = "304.5;200;7;14;15;Sandy Hook;United States;40.47;-74.01\r\n"
                            "283.5;100;481;741;741;Dziwnow;Republic of Poland;54.167;14.7333\r\n"
                            "305;200;320;440;440;Alexandria;Egypt;31.2;29.9\r\n";

uint32_t unixAt(int h, int mi, int s = 0)
{
    return uint32_t(QDateTime(QDate(2023, 6, 21), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

std::string hexTimes(const std::vector<uint32_t> &times)
{
    return times.empty() ? std::string("00") : probe::hex(times.data(), times.size() * sizeof(uint32_t));
}

using testsupport::settle;

class TimelineGraphWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        Prompts::install(&prompts);
        main = testsupport::startQuietMainWindow(tmp, kListing, app);
        ASSERT_TRUE(main);
        ctx.emplace(app->context());
        ASSERT_EQ(main->stations()->numStations(), 3);
    }
    void TearDown() override
    {
        if (TimelineGraphWindow *w = TimelineGraphWindow::existing())
            w->close();
        settle();
        testsupport::stopApp(app);
        Prompts::install(nullptr);
    }

    // Sandy Hook (row 0) heard through the morning, Dziwnow never counted,
    // Alexandria (row 1) in bursts: station pass, then the two rows.
    void scriptLoggings()
    {
        for (uint32_t t = unixAt(6, 5); t < unixAt(13, 50); t += 97)
            sandyHook.push_back(t);
        const std::vector<uint32_t> dziwnow = {unixAt(5, 40)};
        for (uint32_t t = unixAt(8, 0); t < unixAt(8, 3); t += 5)
            alexandria.push_back(t);
        for (uint32_t t = unixAt(11, 30); t < unixAt(11, 31); t += 10)
            alexandria.push_back(t);
        StationTable &s = *main->stations();
        s.setCount(0, int64_t(sandyHook.size()));
        s.setCount(1, 0);
        s.setCount(2, int64_t(alexandria.size()));
        s.setMaxCount(0, 1000);
        s.setMaxCount(1, 10);
        s.setMaxCount(2, 1000);
        probe->setScript({{"get_timestamps_for_station",
                           {int64_t(sandyHook.size()), 1, int64_t(alexandria.size()), int64_t(sandyHook.size()),
                            int64_t(alexandria.size())}}},
                         {{"get_timestamps_for_station[0]",
                           {hexTimes(sandyHook), hexTimes(dziwnow), hexTimes(alexandria), hexTimes(sandyHook),
                            hexTimes(alexandria)}}});
    }

    TimelineGraphWindow *chooseFromMain()
    {
        main->activateWindow();
        QApplication::setActiveWindow(main);
        QApplication::processEvents();
        EXPECT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditCreateGraph")));
        settle();
        return TimelineGraphWindow::existing();
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
    std::optional<AppContext> ctx;
    MainWindow *main = nullptr;
    std::vector<uint32_t> sandyHook, alexandria;
};

} // namespace

TEST_F(TimelineGraphWindowTest, GraphingWindowCommandTwiceGivesOneWindowAndCloseDiscardsIt)
{
    scriptLoggings();
    QAction *item = MainMenuBar::instance().item(QStringLiteral("EditCreateGraph"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Graphing Window"));
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));

    TimelineGraphWindow *first = chooseFromMain();
    ASSERT_TRUE(first);
    TimelineGraphWindow *second = chooseFromMain();
    EXPECT_EQ(second, first);
    int graphs = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TimelineGraphWindow *>(w))
            ++graphs;
    EXPECT_EQ(graphs, 1);

    first->activateWindow();
    QApplication::setActiveWindow(first);
    QApplication::processEvents();
    EXPECT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileClose")));
    settle();
    EXPECT_EQ(TimelineGraphWindow::existing(), nullptr);
}

TEST_F(TimelineGraphWindowTest, FirstPaintBuildsTheGraphOnceAndRendersIt)
{
    scriptLoggings();
    TimelineGraphWindow *w = TimelineGraphWindow::showWindow(*ctx);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Untitled"));
    EXPECT_TRUE(testsupport::controlsFitWithoutOverlap(w->graphCanvas->parentWidget()));
    QImage picture = w->graphCanvas->grab().toImage();
    ASSERT_TRUE(w->data.dataReady);
    // Dziwnow's 05:40 widens the span, though it gets no row.
    const double first = double(unixAt(5, 0)) + double(kSecondsFrom1904To1970);
    const double last = double(unixAt(14, 0)) + double(kSecondsFrom1904To1970);
    EXPECT_EQ(w->data.firstDisplayTime, first);
    EXPECT_EQ(w->data.lastDisplayTime, last);
    EXPECT_EQ(w->windowTitle(), "Graph of DGPS loggings from " + DateTimeText::longDateAndTimeSince1904(first) + " to "
                                    + DateTimeText::longDateAndTimeSince1904(last));
    EXPECT_EQ(w->data.stationsToDisplay, (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(w->layout().geo.rowWidth, 1238.0);
    EXPECT_EQ(w->layout().geo.rowHeight, 324.0);
    EXPECT_EQ(probe->calls("get_timestamps_for_station").size(), 5u);

    // A later paint draws the snapshot again without asking the library.
    const QImage again = w->graphCanvas->grab().toImage();
    EXPECT_EQ(probe->calls("get_timestamps_for_station").size(), 5u);
    EXPECT_EQ(again, picture);

    const QString png = qEnvironmentVariableIsSet("MDGPS_GRAPH_PNG") ? qEnvironmentVariable("MDGPS_GRAPH_PNG")
                                                                     : tmp.filePath(QStringLiteral("graph.png"));
    EXPECT_TRUE(picture.save(png));

    const double scale = 1238.0 / (last - first);
    auto bandX = [&](uint32_t unix) {
        return int(180 + (double(unix) + double(kSecondsFrom1904To1970) - first) * scale) + 1;
    };
    // Listener (40 N 77 W): night at 06:30 UTC, daylight from sunrise near 09:40.
    EXPECT_NE(picture.pixelColor(bandX(unixAt(6, 30)), 2), QColor(255, 255, 0));
    EXPECT_EQ(picture.pixelColor(bandX(unixAt(12, 0)), 2), QColor(255, 255, 0));
    // Alexandria's burst at 08:00 is the busiest minute: its red bar reaches
    // the top of the band (below the hour label drawn over it).
    EXPECT_EQ(picture.pixelColor(bandX(unixAt(8, 1)), 18), QColor(255, 0, 0));
    // Row greys in the label margin: row 0 RGB(150,150,150), row 1 RGB(175,175,175).
    EXPECT_EQ(picture.pixelColor(170, 40 + 5), QColor(150, 150, 150));
    EXPECT_EQ(picture.pixelColor(170, 40 + 324 + 5), QColor(175, 175, 175));
    // Alexandria had daylight at 08:00 UTC: a yellow mark in its row.
    EXPECT_EQ(picture.pixelColor(bandX(unixAt(8, 1)) - 1, 40 + 324 + 160), QColor(255, 255, 0));
    // Sandy Hook's marks are blue before its sunrise (near 09:30 UTC) and yellow after.
    auto marks = [&](int from, int to, const QColor &c) {
        int n = 0;
        for (int x = from; x < to; ++x)
            n += picture.pixelColor(x, 40 + 160) == c;
        return n;
    };
    EXPECT_GT(marks(bandX(unixAt(6, 0)), bandX(unixAt(9, 0)), QColor(0, 0, 255)), 5);
    EXPECT_EQ(marks(bandX(unixAt(6, 0)), bandX(unixAt(9, 0)), QColor(255, 255, 0)), 0);
    EXPECT_GT(marks(bandX(unixAt(10, 0)), bandX(unixAt(14, 0)), QColor(255, 255, 0)), 5);
    EXPECT_EQ(marks(bandX(unixAt(10, 0)), bandX(unixAt(14, 0)), QColor(0, 0, 255)), 0);
    // Counts at the right edge are read at the paint: a new count shows at the next one.
    main->stations()->setCount(2, 7);
    EXPECT_NE(w->graphCanvas->grab().toImage(), picture);
    EXPECT_EQ(probe->calls("get_timestamps_for_station").size(), 5u);
}

// Where a minute is narrower than a pixel the band is laid out a column per
// pixel; the picture must be the one that a column per minute slot, drawn in
// order, leaves (a 20-day span with bursts of loggings by day and by night).
TEST_F(TimelineGraphWindowTest, BandOfManyMinutesPerPixelIsTheOneDrawnMinuteByMinute)
{
    std::vector<uint32_t> heard;
    for (uint32_t day = 0; day < 20; ++day)
        for (uint32_t burst = 0; burst < 3; ++burst)
            for (uint32_t k = 0; k < 4 + 7 * ((day + burst) % 3); ++k)
                heard.push_back(unixAt(1, 17) + day * 86400 + burst * 29000 + k * 15);
    StationTable &s = *main->stations();
    s.setCount(0, int64_t(heard.size()));
    s.setMaxCount(0, int64_t(heard.size()));
    TimelineGraphData data;
    TimelineGraphData::Inputs in;
    in.stations = &s;
    in.timestamps = [&heard](int32_t i, uint32_t *buf, int32_t capacity) -> int64_t {
        if (i != 0)
            return 0;
        const int32_t n = std::min<int32_t>(capacity, int32_t(heard.size()));
        std::copy(heard.begin(), heard.begin() + n, buf);
        return n;
    };
    in.ourLat = 40.0;
    in.ourLon = -77.0;
    in.nowSecondsSince1904 = double(unixAt(23, 0)) + 40 * 86400.0 + double(kSecondsFrom1904To1970);
    data.init(in);
    ASSERT_TRUE(data.dataReady);

    QImage layoutPicture(1458, 698, QImage::Format_ARGB32_Premultiplied);
    layoutPicture.fill(Qt::white);
    QImage minuteByMinute = layoutPicture;
    const TimelineGraphLayout layout =
        TimelineGraphLayouts::layOut(data, &s, layoutPicture.width(), layoutPicture.height(), QApplication::font(),
                                     &layoutPicture);
    ASSERT_LT(60.0 * layout.geo.timestampMultiplier, 1.0);
    ASSERT_LE(layout.band.size(), 1300u);
    {
        QPainter g(&layoutPicture);
        TimelineGraphPainter::paint(g, data, layout);
    }
    // The same layout with a column for every slot and every tick drawn.
    TimelineGraphLayout everyMinute = layout;
    everyMinute.band.clear();
    const double scale = layout.geo.timestampMultiplier;
    for (int64_t m = 0; m <= data.numMinutes; ++m)
        everyMinute.band.push_back({180.0 + double(m) * 60.0 * scale, double(layout.geo.minuteColumnWidth),
                                    data.listenerDaylightAt(m), data.minuteBarHeight(m)});
    everyMinute.tenMinuteTicks.clear();
    everyMinute.minuteTicks.clear();
    for (double t = data.firstDisplayTime; t <= data.lastDisplayTime; t += 600.0)
        everyMinute.tenMinuteTicks.push_back(180.0 + (t - data.firstDisplayTime) * scale);
    for (double t = data.firstDisplayTime; t <= data.lastDisplayTime; t += double(layout.geo.minuteTickStep))
        everyMinute.minuteTicks.push_back(180.0 + (t - data.firstDisplayTime) * scale);
    {
        QPainter g(&minuteByMinute);
        TimelineGraphPainter::paint(g, data, everyMinute);
    }
    int differ = 0;
    for (int y = 0; y < layoutPicture.height(); ++y)
        for (int x = 0; x < layoutPicture.width(); ++x)
            if (layoutPicture.pixel(x, y) != minuteByMinute.pixel(x, y) && differ++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y;
            }
    EXPECT_EQ(differ, 0);
}

// Row labels fit left of the plot area: the size shrinks until the widest
// fits, and a label too long at the smallest size is shortened, its whole
// text given by the tooltip.  Hour labels stay whole at the canvas's end.
TEST_F(TimelineGraphWindowTest, LabelsFitTheirRoom)
{
    QImage device(100, 100, QImage::Format_ARGB32);
    const QFont font = QApplication::font();
    const QStringList usual = {"305.0 Sandy Hook", "287.5 Hoek van Holland", "313.5 Cabo Finisterre"};
    const TimelineGraphLayouts::RowLabels fitted =
        TimelineGraphLayouts::fitRowLabels(font, usual, TimelineGraphLayout::kRowLabelRoom, &device);
    EXPECT_EQ(fitted.texts, usual) << "shown whole";
    QFont at = font;
    at.setPointSize(fitted.pointSize);
    for (const QString &t : fitted.texts)
        EXPECT_LE(QFontMetricsF(at, &device).horizontalAdvance(t), TimelineGraphLayout::kRowLabelRoom)
            << t.toStdString() << " at " << fitted.pointSize << " points";

    const QString endless = "298.0 Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch";
    const TimelineGraphLayouts::RowLabels cut =
        TimelineGraphLayouts::fitRowLabels(font, {endless, "305.0 Sandy Hook"}, 176, &device);
    EXPECT_EQ(cut.pointSize, TimelineGraphLayout::kSmallestRowLabelPoints);
    EXPECT_TRUE(cut.texts[0].endsWith(QChar(0x2026))) << cut.texts[0].toStdString();
    EXPECT_EQ(cut.texts[1], "305.0 Sandy Hook");

    // "14:00:00" at the right end of the time axis, and one in the middle.
    EXPECT_DOUBLE_EQ(TimelineGraphLayouts::hourLabelLeft(1418, 80, 1458), 1378);
    EXPECT_DOUBLE_EQ(TimelineGraphLayouts::hourLabelLeft(800, 80, 1458), 760);
    EXPECT_DOUBLE_EQ(TimelineGraphLayouts::hourLabelLeft(10, 80, 1458), 0);

    // In the window: a city too long for the margin is cut and the tooltip
    // over its label gives it whole; a label shown whole has none.
    scriptLoggings();
    main->stations()->setCity(2, endless.mid(6).toUtf8());
    TimelineGraphWindow *w = TimelineGraphWindow::showWindow(*ctx);
    w->graphCanvas->grab();
    ASSERT_TRUE(w->data.dataReady);
    const QString city = QString::fromUtf8(main->stations()->getCity(2)); // as long as the table keeps it
    ASSERT_GT(city.size(), 30);
    EXPECT_EQ(w->labelToolTip(QPoint(20, 40 + 324 + 100)), "305.0 " + city);
    EXPECT_EQ(w->labelToolTip(QPoint(20, 40 + 100)), QString());
    EXPECT_EQ(w->labelToolTip(QPoint(400, 40 + 324 + 100)), QString()) << "over the bars";
}

TEST_F(TimelineGraphWindowTest, NothingLoggedLeavesItUntitledAndBlank)
{
    probe->setScript({{"get_timestamps_for_station", {0}}});
    TimelineGraphWindow *w = TimelineGraphWindow::showWindow(*ctx);
    w->graphCanvas->grab();
    w->graphCanvas->grab();
    EXPECT_FALSE(w->data.dataReady);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Untitled"));
    // Every paint tries again: three stations per paint.
    EXPECT_GE(probe->calls("get_timestamps_for_station").size(), 6u);
}
