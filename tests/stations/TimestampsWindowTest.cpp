// The logging-times window in a running application object (offscreen,
// probe library, a time zone far from UTC): the window's title, rows, copy
// and delete through the shared menu bar.  (The summary rows' gestures that
// open it: tests/summary/StationRowGesturesTest.cpp.)
#include "ControlLayout.h"
#include "LoggingTimesFixture.h"

#include "app/AppObject.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "recording/IqFeedTimer.h"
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

// The rows of kTimes below: the UTC clock.
const QString kShown[] = {QStringLiteral("Sunday, March 14, 2021 14:59:59"),
                          QStringLiteral("Saturday, January 1, 2000 00:00:00"),
                          QStringLiteral("Monday, July 1, 2024 23:30:05")};

std::string hexTimes(const std::vector<uint32_t> &times)
{
    return probe::hex(times.data(), times.size() * sizeof(uint32_t));
}

class TimestampsWindowTest : public testsupport::LoggingTimesFixture {
protected:
    // A new logging-times window of station `index`, as a double-click opens it.
    TimestampsWindow *openTimes(int64_t index)
    {
        AppContext ctx = app->context();
        return TimestampsWindow::open(ctx, index);
    }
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
        EXPECT_EQ(w->timesList->item(i)->text(), kShown[i]) << i;
    EXPECT_TRUE(w->timesList->item(0)->text().endsWith(QStringLiteral(" 14:59:59")));
    EXPECT_TRUE(w->timesList->item(2)->text().endsWith(QStringLiteral(" 23:30:05")));
    EXPECT_EQ(w->timesList->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(testsupport::controlsFitWithoutOverlap(w->timesList->parentWidget()));
    EXPECT_EQ(testsupport::tabOrderFrom(w->timesList), QStringList{QStringLiteral("timesList")});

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
    const QByteArray expected = (kShown[0] + u'\n' + kShown[1] + u'\n' + kShown[2] + u'\n').toUtf8();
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
    EXPECT_TRUE(w->onEditDeleteTimestamps());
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
    EXPECT_EQ(w->timesList->item(0)->text(), kShown[1]);
    EXPECT_EQ(w->timesList->item(1)->text(), kShown[2]);
    EXPECT_TRUE(w->timesList->selectedItems().isEmpty());
    EXPECT_FALSE(item->isEnabled());
    // The window writes nothing into the station table.
    EXPECT_EQ(main->stations()->getMaxCount(1), 4);
    EXPECT_EQ(main->stations()->getCount(1), 0);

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

// Cities come from the user's station list: "[*]" in one is shown as
// written, not taken for the window's modified mark.
TEST_F(TimestampsWindowTest, TitlesShowOutsideTextAsWritten)
{
    script(1, kTimes, 8);
    main->stations()->setCity(1, QByteArrayLiteral("Dziwnow [*] <b>"));
    TimestampsWindow *w = openTimes(1);
    ASSERT_TRUE(w && w->windowHandle());
    EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("Dziwnow [*] <b> ID: 481 283.5 kHz "));

    // A recording's name in the main window's title.
    main->setTitle(QStringLiteral("Merivane DGPS band[*]2024.wav"));
    ASSERT_TRUE(main->windowHandle());
    EXPECT_EQ(main->windowHandle()->title(), QStringLiteral("Merivane DGPS band[*]2024.wav"));
}

} // namespace
