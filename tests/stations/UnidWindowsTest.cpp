// The UNID Stations window and the unidentified-station logging-times window
// against the probe library: records scripted into the exchange block, ticks
// run by hand.
#include "stations/UnidLoggingsWindow.h"
#include "stations/UnidTimestampsWindow.h"

#include "ProbeApp.h"
#include "ScopedPrompts.h"
#include "Settle.h"
#include "TempAppFolders.h"

#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "model/AppPaths.h"
#include "model/PreferencesCodec.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::settle;

// A call that returns no records is scripted as a one-byte zero block with a count of zero.
std::string block(const std::vector<UnidRecord> &records)
{
    return records.empty() ? std::string("00") : probe::hex(records.data(), records.size() * sizeof(UnidRecord));
}

// Cells in the window's column order: count, ID, kHz and baud.
QStringList rowText(QTreeWidget *list, int row)
{
    QTreeWidgetItem *item = list->topLevelItem(row);
    return {item->text(0), item->text(1), item->text(2), item->text(3)};
}

class UnidWindow : public ::testing::Test {
protected:
    // The probe library is bound inside the temporary folders before the application object is
    // made, so every call to get_unid_stations reaches the script.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        app = std::make_unique<AppObject>();
        PreferencesCodec::setDefaults(*app);
        app->noUpdateCheck = true;
    }
    void TearDown() override
    {
        // Both kinds of window are closed and the deferred deletions run before the application
        // object goes away; the library path is reset last because one test points it at a missing
        // file.
        if (UnidLoggingsWindow *w = UnidLoggingsWindow::existing())
            w->close();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<UnidTimestampsWindow *>(w))
                w->close();
        settle();
        app.reset();
        settle();
        BeaconCore::setLibraryPath(AppPaths::libraryPath());
    }

    // Each later call of get_unid_stations returns the next of `calls` (the last repeats).
    void script(const std::vector<std::vector<UnidRecord>> &calls)
    {
        // Each call gets its count and its hex block at the same index, so the Nth call to
        // get_unid_stations returns the Nth record list.
        std::vector<int64_t> counts;
        std::vector<std::string> blocks;
        for (const auto &c : calls) {
            counts.push_back(int64_t(c.size()));
            blocks.push_back(block(c));
        }
        probe->setScript({{"get_unid_stations", counts}}, {{"get_unid_stations[0]", blocks}});
    }

    // Opens the window with its own one-second timer stopped before any
    // event runs: the tests drive the refresh themselves, and on a busy
    // machine the real timer could fire between two of their ticks.
    UnidLoggingsWindow *open()
    {
        AppContext ctx = app->context();
        UnidLoggingsWindow *w = UnidLoggingsWindow::showWindow(ctx);
        // Checks that the window started its own one-second refresh before the test stops it.
        EXPECT_EQ(w->refreshTimer->interval(), 1000);
        EXPECT_TRUE(w->refreshTimer->isActive()) << "the window refreshes itself";
        w->refreshTimer->stop();
        settle();
        return w;
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    std::unique_ptr<AppObject> app;
};

} // namespace

TEST_F(UnidWindow, OneInstanceWithItsListAndNoTimerWorkBeforeTheFirstTick)
{
    UnidLoggingsWindow *w = open();
    AppContext ctx = app->context();
    // A second showWindow returns the open window rather than making another one.
    EXPECT_EQ(UnidLoggingsWindow::showWindow(ctx), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("UNID Stations"));
    EXPECT_EQ(w->size(), QSize(600, 400));
    QTreeWidgetItem *h = w->unidList->headerItem();
    EXPECT_EQ((QStringList{h->text(0), h->text(1), h->text(2), h->text(3)}),
              (QStringList{"Count", "ID", "kHz", "Baud"}));
    EXPECT_FALSE(w->unidList->isSortingEnabled());
    EXPECT_EQ(w->unidList->topLevelItemCount(), 0);
    // Nothing asks the library for records until the first refresh tick.
    EXPECT_TRUE(probe->calls("get_unid_stations").empty());

    w->close();
    settle();
    EXPECT_EQ(UnidLoggingsWindow::existing(), nullptr);
}

TEST_F(UnidWindow, TicksMergeAndListTheMostHeardFirst)
{
    // The second call adds five times for station 22 and repeats time 100 for station 11, so
    // station 11 keeps a count of 3.
    script({{{11, 305.5f, 200, 100}, {11, 305.5f, 200, 101}, {11, 305.5f, 200, 102}},
            {{22, 287.0f, 100, 100},
             {22, 287.0f, 100, 101},
             {22, 287.0f, 100, 102},
             {22, 287.0f, 100, 103},
             {22, 287.0f, 100, 104},
             {11, 305.5f, 200, 100}}});
    UnidLoggingsWindow *w = open();

    w->onRefreshTimer();
    ASSERT_EQ(w->unidList->topLevelItemCount(), 1);
    EXPECT_EQ(rowText(w->unidList, 0), (QStringList{"3", "11", "305.5", "200"}));

    w->onRefreshTimer();
    ASSERT_EQ(w->unidList->topLevelItemCount(), 2);
    EXPECT_EQ(rowText(w->unidList, 0), (QStringList{"5", "22", "287", "100"}));
    EXPECT_EQ(rowText(w->unidList, 1), (QStringList{"3", "11", "305.5", "200"}));
    // The window lists the most-heard stations first, while the session list is sorted fewest
    // first; row 0 is therefore the session's second entry.
    EXPECT_EQ(w->rowTag(0), appObject().session().unids[1]); // the list itself is reordered, fewest first
    EXPECT_EQ(appObject().session().unids[0]->id, 11);

    const auto calls = probe->calls("get_unid_stations");
    ASSERT_EQ(calls.size(), 2u);
    // Each refresh asks the library for up to 10000 records.
    EXPECT_EQ(calls[0], "get_unid_stations(ptr,10000)");

    // Clear All Counts empties the list; the next tick shows only what the library returns.
    script({{}});
    // Clearing the session list stands in for Clear All Counts; the next tick rebuilds the rows
    // from the empty script.
    appObject().session().unids.clear();
    w->onRefreshTimer();
    EXPECT_EQ(w->unidList->topLevelItemCount(), 0);
    EXPECT_EQ(w->formattedText(), QStringLiteral("Count     ID       kHz      Baud     \n"));
}

TEST_F(UnidWindow, SelectionStaysOnItsRowAndDoubleClickOpensThatRowsEntry)
{
    // After the second tick station 2 holds times 1, 2 and 3, one more than station 1, so it moves
    // to the top row.
    script(
        {{{1, 300.0f, 100, 1}, {1, 300.0f, 100, 2}, {2, 301.0f, 100, 1}}, {{2, 301.0f, 100, 2}, {2, 301.0f, 100, 3}}});
    UnidLoggingsWindow *w = open();
    // With no row selected a double-click opens nothing.
    EXPECT_EQ(w->unidList_DoubleClick(), nullptr); // nothing selected

    w->onRefreshTimer();
    ASSERT_EQ(rowText(w->unidList, 0)[1], "1");
    w->unidList->topLevelItem(0)->setSelected(true);
    w->onRefreshTimer(); // station 2 now has 3 times and moves up
    ASSERT_EQ(rowText(w->unidList, 0)[1], "2");
    // The selection follows the entry, not the row index, through the reordering.
    EXPECT_TRUE(w->unidList->topLevelItem(0)->isSelected());

    auto *times = qobject_cast<UnidTimestampsWindow *>(w->unidList_DoubleClick());
    ASSERT_NE(times, nullptr);
    // The logging-times window holds the same shared entry as the row, so later merges show in it.
    EXPECT_EQ(times->shownUnid, w->rowTag(0));
    EXPECT_EQ(times->shownUnid->id, 2);
    // Every double-click opens another window.
    auto *again = qobject_cast<UnidTimestampsWindow *>(w->unidList_DoubleClick());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, times);
}

TEST_F(UnidWindow, HideToggleGreysTheRowAndPersistsItsKey)
{
    script({{{1, 305.5f, 200, 1}}});
    UnidLoggingsWindow *w = open();
    w->onRefreshTimer();
    QTreeWidgetItem *item = w->unidList->topLevelItem(0);
    const QPoint onRow = w->unidList->visualItemRect(item).center();
    // A point 200 pixels below the only row hits no item, which is checked before the context menu
    // is used there.
    const QPoint belowRows = onRow + QPoint(0, 200);
    ASSERT_FALSE(w->unidList->itemAt(belowRows));

    w->unidList_ConstructContextualMenu(belowRows);
    EXPECT_TRUE(appObject().unidsToHide.isEmpty());

    w->unidList_ConstructContextualMenu(onRow);
    // Hiding stores the entry's key, 2502659, and greys every column of the row.
    EXPECT_EQ(appObject().unidsToHide, (QList<qint64>{2502659}));
    EXPECT_EQ(item->foreground(2).color(), QColor(150, 150, 150));
    w->unidList_ConstructContextualMenu(onRow);
    EXPECT_TRUE(appObject().unidsToHide.isEmpty());
    EXPECT_NE(item->foreground(0).color(), QColor(150, 150, 150));
    w->unidList_ConstructContextualMenu(onRow);
    EXPECT_EQ(appObject().unidsToHide, (QList<qint64>{2502659}));
    w->onRefreshTimer();
    // A hidden row stays in the list and is still grey after the rebuild.
    EXPECT_EQ(w->unidList->topLevelItemCount(), 1); // hidden rows stay listed
    EXPECT_EQ(w->unidList->topLevelItem(0)->foreground(3).color(), QColor(150, 150, 150));

    // The key survives a quit and a start; a station heard afresh starts grey.
    w->close();
    settle();
    // The key goes through the preferences file: it is written, the application object is replaced
    // and the file is read back. The new session has no entries, so the first merge hides the
    // station from the stored key.
    app->writePreferencesFile();
    app.reset();
    app = std::make_unique<AppObject>();
    app->readPreferencesFile();
    EXPECT_EQ(appObject().unidsToHide, (QList<qint64>{2502659}));
    EXPECT_TRUE(appObject().session().unids.isEmpty());
    w = open();
    w->onRefreshTimer();
    ASSERT_EQ(w->unidList->topLevelItemCount(), 1);
    EXPECT_TRUE(w->rowTag(0)->hide);
    EXPECT_EQ(w->unidList->topLevelItem(0)->foreground(1).color(), QColor(150, 150, 150));
}

TEST_F(UnidWindow, CopyFormattedTextPutsTheListOnTheClipboard)
{
    script({{{4294967295u, 305.1f, 200, 1}, {4294967295u, 305.1f, 200, 2}, {7, 287.5f, 100, 1}}});
    UnidLoggingsWindow *w = open();
    w->onRefreshTimer();
    ASSERT_EQ(rowText(w->unidList, 0), (QStringList{"2", "4294967295", "305.1", "200"})); // shown whole
    // Hides station 7's row; the copy below still includes it.
    w->unidList_ConstructContextualMenu(w->unidList->visualItemRect(w->unidList->topLevelItem(1)).center());

    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    // The shared menu item runs the window's handler while it is in front.
    ASSERT_EQ(MainMenuBar::instance().frontWindow(), w);
    EXPECT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditCopyFormattedText")));
    // The copy cuts the ID to nine characters, unlike the row shown in the window.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Count     ID       kHz      Baud     \n"
                                                                   "2         429496729305.1    200      \n"
                                                                   "1         7        287.5    100      \n"));
}

TEST_F(UnidWindow, MissingLibraryIsReportedAndLeavesTheListAlone)
{
    testsupport::ScopedPrompts<> prompts;
    script({{{1, 300.0f, 100, 1}}});
    UnidLoggingsWindow *w = open();
    w->onRefreshTimer();
    ASSERT_EQ(w->unidList->topLevelItemCount(), 1);

    // A path with no library behind it makes the next tick fail.
    BeaconCore::setLibraryPath(tmp.filePath(QStringLiteral("no-such-library.so")));
    appObject().session().unids.clear();
    w->onRefreshTimer();
    // That tick shows one message beginning "Exception " and leaves the old row, even though the
    // session list was cleared.
    EXPECT_EQ(w->unidList->topLevelItemCount(), 1); // not refreshed in that tick
    ASSERT_EQ(prompts.prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.prompts.messages[0].startsWith(QStringLiteral("Exception ")))
        << prompts.prompts.messages[0].toStdString();
}

TEST_F(UnidWindow, LoggingTimesWindowFollowsItsEntry)
{
    auto entry = std::make_shared<UnidClass>();
    entry->id = 1;
    entry->frequency = 305.5;
    entry->baud = 200;
    entry->timestamp = {0};

    // The window shows the shared entry passed to init, and is set up without an owning list
    // window.
    auto *times = new UnidTimestampsWindow;
    times->init(entry);
    // The test drives the refresh itself: on a busy machine the window's own
    // timer could otherwise have fired before the first look.
    ASSERT_TRUE(times->refreshTimer->isActive());
    times->refreshTimer->stop();
    times->show();
    settle();
    // Until the first tick the title is "Untitled" and no times are listed.
    EXPECT_EQ(times->windowTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(times->timesList->count(), 0);
    EXPECT_EQ(times->size(), QSize(452, 400));

    times->onRefreshTimer();
    EXPECT_EQ(times->windowTitle(), QStringLiteral("Frequency: 305.5  Baud: 200  ID: 1  Count: 1"));
    ASSERT_EQ(times->timesList->count(), 1);
    EXPECT_TRUE(times->timesList->item(0)->text().endsWith(QStringLiteral(" 00:00:00")));

    // A time merged later (out of order) is the last row after the next tick.
    Unids::UnidList unids{entry};
    const UnidRecord later{1, 305.5f, 200, 86399};
    const UnidRecord earlier{1, 305.5f, 200, 3600};
    QByteArray block(Unids::kBlockBytes, '\0');
    // Each UnidRecord takes 16 bytes, so the two records sit back to back, the later time first.
    std::memcpy(block.data(), &later, 16);
    std::memcpy(block.data() + 16, &earlier, 16);
    // The merge updates the entry that the window holds, and the window shows the change only at
    // its next tick.
    Unids::mergeRecords(reinterpret_cast<const unsigned char *>(block.constData()), block.size(), 2, unids, {});
    times->onRefreshTimer();
    EXPECT_EQ(times->windowTitle(), QStringLiteral("Frequency: 305.5  Baud: 200  ID: 1  Count: 3"));
    ASSERT_EQ(times->timesList->count(), 3);
    // The rows keep the merge order: 86399 s is 23:59:59 and 3600 s is 01:00:00, after the first
    // row at 00:00:00.
    EXPECT_TRUE(times->timesList->item(1)->text().endsWith(QStringLiteral(" 23:59:59")));
    EXPECT_TRUE(times->timesList->item(2)->text().endsWith(QStringLiteral(" 01:00:00")));
}
