// The logging-times window and the summary's row gestures in a running
// application object (offscreen, probe library, a time zone far from UTC):
// the window's title, rows, copy and delete through the shared menu bar, a
// new window for every double-click on a summary row, and the row tooltip
// with the row tooltip timer.
#include "ProbeApp.h"

#include "app/AppObject.h"
#include "model/DGPSStationsClass.h"
#include "model/Prompts.h"
#include "recording/ReadDataTimerClass.h"
#include "recording/RecordingSupport.h"
#include "stations/TimestampsWindow.h"
#include "summary/MainWindow.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// The whole program runs in a zone 13 hours from UTC (set before Qt starts).
const bool kZoneSet = [] {
    ::setenv("TZ", "Pacific/Auckland", 1);
    ::tzset();
    return true;
}();

// Sandy Hook, Dziwnow, Alexandria in table order (indexes 0, 1, 2).
const QByteArray kListing = "304.5;200;7;14;15;Sandy Hook;United States;40.47;-74.01\r\n"
                            "283.5;100;481;741;741;Dziwnow;Republic of Poland;54.167;14.7333\r\n"
                            "305;200;320;440;440;Alexandria;Egypt;31.2;29.9\r\n";

QString expectedTime(int64_t unixSeconds)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
    return QLocale::system().toString(t.date(), QLocale::LongFormat) + u' ' + t.time().toString(u"HH:mm:ss");
}

std::string hexTimes(const std::vector<uint32_t> &times)
{
    return probe::hex(times.data(), times.size() * sizeof(uint32_t));
}

QList<TimestampsWindow *> timestampWindows()
{
    QList<TimestampsWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<TimestampsWindow *>(w); t && t->isVisible())
            out.append(t);
    return out;
}

class TimestampsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kZoneSet);
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        Prompts::install(&prompts);
        main = testsupport::startQuietMainWindow(tmp, kListing, app);
        ASSERT_TRUE(main);
        ASSERT_EQ(main->stations()->numStations(), 3);
    }
    void TearDown() override
    {
        for (TimestampsWindow *w : timestampWindows())
            w->close();
        QApplication::processEvents();
        testsupport::stopApp(app);
        Prompts::install(nullptr);
    }

    // Station `index` holds `times` in the library, with room for `capacity`.
    void script(int64_t index, const std::vector<uint32_t> &times, int64_t capacity)
    {
        main->stations()->SetMaxCount(index, capacity);
        probe->setScript({{"get_timestamps_for_station", {int64_t(times.size())}}},
                         {{"get_timestamps_for_station[0]", {hexTimes(times)}}});
    }

    static void bringToFront(QWidget *w)
    {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }

    // Counts for every station, then one summary refresh sorted by kHz.
    void listStations()
    {
        main->stations()->SetCount(0, 5);
        main->stations()->SetCount(1, 9);
        main->stations()->SetCount(2, 2);
        App().session().summary().columnToSortBy = 4;
        App().session().summary().columnSortDirection = 0;
        main->UpdateStationSummary();
        ASSERT_EQ(main->summaryList->model()->rowCount(), 3);
    }

    // The row of the summary that shows station `index`.
    int rowOf(int64_t index) const
    {
        const QAbstractItemModel *m = main->summaryList->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 12).data().toString() == QString::number(index))
                return r;
        return -1;
    }

    // A new logging-times window of station `index`, as a double-click opens it.
    TimestampsWindow *openTimes(int64_t index)
    {
        AppContext ctx = app->context();
        return TimestampsWindow::open(ctx, index);
    }

    QPoint cellCentre(int row, int column) const
    {
        const QTableView *list = main->summaryList;
        return list->visualRect(list->model()->index(row, column)).center();
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
    MainWindow *main = nullptr;
};

// 2021-03-14 14:59:59, 2000-01-01 00:00:00, 2024-07-01 23:30:05 UTC.
const std::vector<uint32_t> kTimes = {1615733999u, 946684800u, 1719876605u};

TEST_F(TimestampsWindowTest, InitTitlesTheWindowAndListsTheTimesAsUtc)
{
    script(1, kTimes, 8);
    TimestampsWindow *w = openTimes(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Dziwnow ID: 481 283.5 kHz "));
    EXPECT_EQ(probe->calls("get_timestamps_for_station"),
              std::vector<std::string>{"get_timestamps_for_station(1,ptr,8)"});

    ASSERT_EQ(w->timesList->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w->timesList->item(i)->text(), expectedTime(kTimes[std::size_t(i)])) << i;
    EXPECT_TRUE(w->timesList->item(0)->text().endsWith(QStringLiteral(" 14:59:59")));
    EXPECT_TRUE(w->timesList->item(2)->text().endsWith(QStringLiteral(" 23:30:05")));
    EXPECT_EQ(w->timesList->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(w->timesList->geometry(), QRect(20, 14, 560, 331));

    // A station at a whole kHz has no fraction in its title.
    script(2, {}, 0);
    TimestampsWindow *other = openTimes(2);
    EXPECT_EQ(other->windowTitle(), QStringLiteral("Alexandria ID: 320 305 kHz "));
    EXPECT_EQ(other->timesList->count(), 0);
}

TEST_F(TimestampsWindowTest, CopyPutsEveryRowWithItsLineEndOnTheClipboard)
{
    script(0, kTimes, 3);
    TimestampsWindow *w = openTimes(0);
    bringToFront(w);
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    EXPECT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditCopyFormattedText")));
    const QByteArray expected =
        (expectedTime(kTimes[0]) + u'\n' + expectedTime(kTimes[1]) + u'\n' + expectedTime(kTimes[2]) + u'\n').toUtf8();
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), expected);

    // An empty list copies an empty text.
    script(2, {}, 0);
    TimestampsWindow *empty = openTimes(2);
    bringToFront(empty);
    EXPECT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditCopyFormattedText")));
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

TEST_F(TimestampsWindowTest, DeleteTimestampRemovesTheSelectedTimeAndReloads)
{
    script(1, kTimes, 4);
    TimestampsWindow *w = openTimes(1);
    bringToFront(w);
    MainMenuBar &bar = MainMenuBar::instance();
    QAction *item = bar.item(QStringLiteral("EditDeleteTimestamps"));
    ASSERT_TRUE(item);

    // Nothing selected: the item is disabled and choosing it does nothing.
    bar.refresh();
    EXPECT_EQ(item->text(), QStringLiteral("Delete Timestamp"));
    EXPECT_FALSE(item->isEnabled());
    bar.choose(QStringLiteral("EditDeleteTimestamps"));
    EXPECT_TRUE(w->_EditDeleteTimestamps_Action());
    EXPECT_TRUE(probe->calls("set_timestamps_for_station").empty());

    // The library answers the reload with the list it was given.
    probe->setScript({{"get_timestamps_for_station", {2}}},
                     {{"get_timestamps_for_station[0]", {hexTimes({kTimes[1], kTimes[2]})}}});
    probe->clearLog();
    w->timesList->setCurrentRow(0);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), QStringLiteral("Delete Timestamp"));
    EXPECT_TRUE(bar.choose(QStringLiteral("EditDeleteTimestamps")));

    EXPECT_EQ(probe->lines(),
              (std::vector<std::string>{"set_timestamps_for_station(1,ptr,2) times=946684800:1719876605",
                                        "get_timestamps_for_station(1,ptr,4)"}));
    ASSERT_EQ(w->timesList->count(), 2);
    EXPECT_EQ(w->timesList->item(0)->text(), expectedTime(kTimes[1]));
    EXPECT_EQ(w->timesList->item(1)->text(), expectedTime(kTimes[2]));
    EXPECT_TRUE(w->timesList->selectedItems().isEmpty());
    EXPECT_FALSE(item->isEnabled());
    // The window writes nothing into the station table.
    EXPECT_EQ(main->stations()->GetMaxCount(1), 4);
    EXPECT_EQ(main->stations()->GetCount(1), 0);

    // The main window in front gives the item back its own text.
    bringToFront(main);
    bar.refresh();
    EXPECT_EQ(item->text(), QStringLiteral("Delete Timestamps"));
}

TEST_F(TimestampsWindowTest, CloseEndsTheWindow)
{
    script(0, kTimes, 3);
    QPointer<TimestampsWindow> w = openTimes(0);
    bringToFront(w);
    EXPECT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileClose")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(probe->calls("set_timestamps_for_station").empty());
}

TEST_F(TimestampsWindowTest, EveryDoubleClickOnARowOpensOneMoreWindowOfThatRowsStation)
{
    listStations();
    script(0, kTimes, 3);
    const int row = rowOf(0);
    ASSERT_EQ(row, 1); // sorted by kHz, the row is not the table index

    // Double-clicks as the window system delivers them: press, release,
    // press, double-click, release.
    QWidget *viewport = main->summaryList->viewport();
    const auto doubleClick = [&](int column) {
        QTest::mouseDClick(main->windowHandle(), Qt::LeftButton, {}, viewport->mapTo(main, cellCentre(row, column)));
        QApplication::processEvents();
    };
    doubleClick(6);
    ASSERT_EQ(timestampWindows().size(), 1);
    doubleClick(1);
    const QList<TimestampsWindow *> windows = timestampWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(windows[0], windows[1]);
    for (TimestampsWindow *w : windows) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Sandy Hook ID: 7 304.5 kHz "));
        EXPECT_EQ(w->timesList->count(), 3);
    }

    // No row selected: nothing opens.
    main->summaryList->clearSelection();
    EXPECT_EQ(main->summaryDoubleClick(), nullptr);
    EXPECT_EQ(timestampWindows().size(), 2);
}

TEST_F(TimestampsWindowTest, ClickOnARowShowsItsStationsFirstAndLastTimesForFiveSeconds)
{
    listStations();
    probe->setScript(
        {{"get_first_timestamp_for_station", {946684800}}, {"get_last_timestamp_for_station", {1615733999}}});
    const QString tip = expectedTime(946684800) + QStringLiteral("   ") + expectedTime(1615733999);
    const int row = rowOf(1);
    ASSERT_GE(row, 0);

    // Below the last row: no tooltip, the tooltip timer stays off.
    QWidget *viewport = main->summaryList->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(30, viewport->height() - 3));
    EXPECT_FALSE(main->summaryCellClick(-1, 3, 30, 400));
    EXPECT_TRUE(probe->calls("get_first_timestamp_for_station").empty());
    EXPECT_FALSE(main->rowTooltipTimer->isActive());

    // Any column of the row: the same station's times.
    for (int column : {0, 6, 13}) {
        probe->clearLog();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(row, column));
        EXPECT_EQ(probe->lines(),
                  (std::vector<std::string>{"get_first_timestamp_for_station(1)", "get_last_timestamp_for_station(1)"}))
            << column;
        EXPECT_EQ(QToolTip::text(), tip) << column;
        EXPECT_TRUE(main->rowTooltipTimer->isActive());
        EXPECT_EQ(main->rowTooltipTimer->interval(), 5000);
        EXPECT_TRUE(main->rowTooltipTimer->isSingleShot());
        EXPECT_EQ(main->summaryList->selectionModel()->selectedRows().value(0).row(), row);
    }

    // The same station after another sort: its new row shows the same times.
    main->summaryList->sortByColumn(6);
    const int moved = rowOf(1);
    probe->clearLog();
    EXPECT_FALSE(main->summaryCellClick(moved, 2, 10, 10));
    EXPECT_EQ(probe->calls("get_first_timestamp_for_station"),
              std::vector<std::string>{"get_first_timestamp_for_station(1)"});
    EXPECT_EQ(QToolTip::text(), tip);

    // The tooltip timer ends the tip and stays off.
    main->rowTooltipTimer->stop();
    main->hideRowTooltip();
    QElapsedTimer clock;
    clock.start();
    while (QToolTip::isVisible() && clock.elapsed() < 3000)
        QTest::qWait(20);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_FALSE(main->rowTooltipTimer->isActive());
}

// Qt hides a tooltip at every mouse press and release: the tip of an
// ordinary click must outlive the release and stay for the tooltip timer's five seconds.
TEST_F(TimestampsWindowTest, RowTipStaysFiveSecondsAfterAnOrdinaryClick)
{
    listStations();
    probe->setScript(
        {{"get_first_timestamp_for_station", {946684800}}, {"get_last_timestamp_for_station", {1615733999}}});
    const QString tip = expectedTime(946684800) + QStringLiteral("   ") + expectedTime(1615733999);
    bringToFront(main);
    const int row = rowOf(1);
    ASSERT_GE(row, 0);

    QWidget *viewport = main->summaryList->viewport();
    QElapsedTimer sinceClick;
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(row, 6));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(row, 6), 80);
    sinceClick.start();
    QTest::qWait(300);
    ASSERT_TRUE(QToolTip::isVisible()) << "the tip is gone with the release";
    EXPECT_EQ(QToolTip::text(), tip);
    EXPECT_TRUE(main->rowTooltipTimer->isActive());

    while (sinceClick.elapsed() < 4000) {
        QTest::qWait(50);
        ASSERT_TRUE(QToolTip::isVisible()) << sinceClick.elapsed() << " ms after the click";
    }
    while (QToolTip::isVisible() && sinceClick.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_GE(sinceClick.elapsed(), 4900);
    EXPECT_LT(sinceClick.elapsed(), 8000) << "the tooltip timer ends the tip, not Qt's own display time";
}

// "Delete Timestamps" (Ctrl+M) applies to the selected row: a click that
// selects a row in the focused list makes the shortcut work at once,
// without a menu being opened or the focus moved first.
TEST_F(TimestampsWindowTest, DeleteTimestampsShortcutWorksRightAfterARowIsClicked)
{
    listStations();
    bringToFront(main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    main->summaryList->setFocus();
    main->summaryList->clearSelection();
    QApplication::processEvents();
    MainMenuBar &bar = MainMenuBar::instance();
    bar.refresh();
    QAction *item = bar.item(QStringLiteral("EditDeleteTimestamps"));
    ASSERT_FALSE(item->isEnabled()) << "no row selected yet";

    const int row = rowOf(1);
    ASSERT_GE(row, 0);
    QTest::mouseClick(main->summaryList->viewport(), Qt::LeftButton, {}, cellCentre(row, 6));
    ASSERT_EQ(main->summaryList->selectionModel()->selectedRows().value(0).row(), row);
    EXPECT_TRUE(item->isEnabled());

    QTest::keyClick(main, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(main->stations()->GetCount(1), 0);
    EXPECT_EQ(main->stations()->GetCount(0), 5);
    EXPECT_EQ(main->stations()->GetCount(2), 2);

    // Clearing the selection takes the item away again.
    main->summaryList->clearSelection();
    EXPECT_FALSE(item->isEnabled());
}

// Cities come from the user's station list: "[*]" in one is shown as
// written, not taken for the window's modified mark.
TEST_F(TimestampsWindowTest, TitlesShowOutsideTextAsWritten)
{
    script(1, kTimes, 8);
    main->stations()->SetCity(1, QByteArrayLiteral("Dziwnow [*] <b>"));
    TimestampsWindow *w = openTimes(1);
    ASSERT_TRUE(w && w->windowHandle());
    EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("Dziwnow [*] <b> ID: 481 283.5 kHz "));

    // A recording's name in the main window's title.
    Recording::setMainWindowTitle(QStringLiteral("Merivane DGPS band[*]2024.wav"));
    ASSERT_TRUE(main->windowHandle());
    EXPECT_EQ(main->windowHandle()->title(), QStringLiteral("Merivane DGPS band[*]2024.wav"));
}

} // namespace
