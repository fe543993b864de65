// The station summary's row gestures in a running application object
// (offscreen, probe library, a time zone far from UTC): every double-click
// on a row opens one more logging-times window of that row's station, a
// click shows the station's first and last decode times until the row
// tooltip timer ends them, and "Delete Timestamps" applies to the clicked
// row.  A row's station is the summary's, whatever the sort.
#include "LoggingTimesFixture.h"
#include "WaitFor.h"

#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "recording/IqFeedTimer.h"
#include "stations/TimestampsWindow.h"
#include "summary/MainWindow.h"
#include "summary/StationRowCommands.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListWidget>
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

// 2021-03-14 14:59:59, 2000-01-01 00:00:00, 2024-07-01 23:30:05 UTC.
const std::vector<uint32_t> kTimes = {1615733999u, 946684800u, 1719876605u};

// The tooltip of first decode 946684800 and last decode 1615733999: the UTC clock.
const QString kTip = QStringLiteral("Saturday, January 1, 2000 00:00:00   Sunday, March 14, 2021 14:59:59");

class StationRowGestures : public testsupport::LoggingTimesFixture {
protected:
    // Counts for every station, then one summary refresh sorted by kHz.
    void listStations()
    {
        main->stations()->setCount(0, 5);
        main->stations()->setCount(1, 9);
        main->stations()->setCount(2, 2);
        appObject().session().summary().columnToSortBy = 4;
        appObject().session().summary().columnSortDirection = 0;
        main->updateStationSummary();
        ASSERT_EQ(main->summaryList->model()->rowCount(), 3);
    }

    // The row of the summary that shows station `index`.
    int rowOf(int64_t index) const
    {
        const StationSummary &summary = main->summaryList->summary();
        for (int r = 0; r < main->summaryList->model()->rowCount(); ++r)
            if (summary.stationOfRow(r) == index)
                return r;
        return -1;
    }

    QPoint cellCentre(int row, int column) const
    {
        const QTableView *list = main->summaryList;
        return list->visualRect(list->model()->index(row, column)).center();
    }
};

// The tooltip asks the library for the first, then the last decode time,
// and shows both as the UTC clock.
TEST_F(StationRowGestures, RowTooltipAsksForFirstThenLastAndShowsBothAsUtc)
{
    probe->setScript(
        {{"get_first_timestamp_for_station", {946684800}}, {"get_last_timestamp_for_station", {1615733999}}});
    probe->clearLog();
    const QString text = StationRowCommands::rowTooltip(BeaconCore::instance(), 2);
    EXPECT_EQ(probe->lines(),
              (std::vector<std::string>{"get_first_timestamp_for_station(2)", "get_last_timestamp_for_station(2)"}));
    EXPECT_EQ(text, kTip);
}

TEST_F(StationRowGestures, EveryDoubleClickOnARowOpensOneMoreWindowOfThatRowsStation)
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
    ASSERT_EQ(testsupport::timestampWindows().size(), 1);
    doubleClick(1);
    const QList<TimestampsWindow *> windows = testsupport::timestampWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(windows[0], windows[1]);
    for (TimestampsWindow *w : windows) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Sandy Hook ID: 7 304.5 kHz "));
        EXPECT_EQ(w->timesList->count(), 3);
    }

    // No row selected: nothing opens.
    main->summaryList->clearSelection();
    EXPECT_EQ(main->summaryDoubleClick(), nullptr);
    EXPECT_EQ(testsupport::timestampWindows().size(), 2);
}

TEST_F(StationRowGestures, ClickOnARowShowsItsStationsFirstAndLastTimesForFiveSeconds)
{
    listStations();
    probe->setScript(
        {{"get_first_timestamp_for_station", {946684800}}, {"get_last_timestamp_for_station", {1615733999}}});
    const QString &tip = kTip;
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
    EXPECT_TRUE(testsupport::waitFor([] { return !QToolTip::isVisible(); }))
        << "the tip stays: \"" << QToolTip::text().toStdString() << "\"";
    EXPECT_FALSE(main->rowTooltipTimer->isActive());
}

// Qt hides a tooltip at every mouse press and release: the tip of an
// ordinary click must outlive the release and stay until the tooltip timer
// ends it five seconds later; the test drives that timer rather than waiting.
TEST_F(StationRowGestures, RowTipStaysFiveSecondsAfterAnOrdinaryClick)
{
    listStations();
    probe->setScript(
        {{"get_first_timestamp_for_station", {946684800}}, {"get_last_timestamp_for_station", {1615733999}}});
    const QString &tip = kTip;
    bringToFront(main);
    const int row = rowOf(1);
    ASSERT_GE(row, 0);

    QWidget *viewport = main->summaryList->viewport();
    QTimer *timer = main->rowTooltipTimer;
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(row, 6));
    timer->stop();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(row, 6), 80);
    // Everything the release queued has run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QToolTip::isVisible()) << "the tip is gone with the release";
    EXPECT_EQ(QToolTip::text(), tip);
    // Qt hides a tip that it means to hide a moment later (300 ms) by a timer on the tip's
    // label; its own expiry runs ten seconds and more.  No such hide is pending.
    QWidget *label = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            label = w;
    ASSERT_NE(label, nullptr);
    for (const QAbstractEventDispatcher::TimerInfo &t : QAbstractEventDispatcher::instance()->registeredTimers(label))
        EXPECT_GE(t.interval, 5000) << "Qt's own hiding of the tip is pending";
    // The five seconds run from the release: the timer was started by it.
    ASSERT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);

    // The five seconds are up: the timer's expiry ends the tip.
    timer->stop();
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
    EXPECT_TRUE(testsupport::waitFor([] { return !QToolTip::isVisible(); }))
        << "the tip stays after the timer's expiry: \"" << QToolTip::text().toStdString() << "\"";
    EXPECT_FALSE(timer->isActive());
}

// "Delete Timestamps" (Ctrl+M) applies to the selected row: a click that
// selects a row in the focused list makes the shortcut work at once,
// without a menu being opened or the focus moved first.
TEST_F(StationRowGestures, DeleteTimestampsShortcutWorksRightAfterARowIsClicked)
{
    listStations();
    bringToFront(main);
    ASSERT_TRUE(testsupport::waitFor([this] { return main->isActiveWindow(); }))
        << "the main window comes to the front";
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
    EXPECT_EQ(main->stations()->getCount(1), 0);
    EXPECT_EQ(main->stations()->getCount(0), 5);
    EXPECT_EQ(main->stations()->getCount(2), 2);

    // Clearing the selection takes the item away again.
    main->summaryList->clearSelection();
    EXPECT_FALSE(item->isEnabled());
}

} // namespace
