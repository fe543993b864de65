// The stations-on-a-frequency window and the stations-to-ignore window in a
// running application object (offscreen, probe library): what they show,
// what a pick, a heading click and a closing do, what the ignore window
// stores and the preferences file keeps, and the menu items while each is in
// front.
#include "ProbeApp.h"
#include "RowTable.h"
#include "Settle.h"

#include "app/AppObject.h"
#include "model/PreferencesCodec.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "stations/IgnoreWindow.h"
#include "stations/StationsOnFrequencyWindow.h"
#include "summary/MainWindow.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using testsupport::settle;

// The shipped listing of every test here (it is read once per run).
const QByteArray kListing = "300;100;10;20;21;Portsmouth;England;50.8;-1.1\r\n"
                            "285;100;3;4;5;Dziwnow;Poland;54.167;14.7333\r\n"
                            "300;200;7;14;15;Sandy Hook;United States;40.47;-74.01\r\n";

class ViewsWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        Prompts::install(&prompts);
        tmp.writeListing(kListing);
        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.ignoreStations = QStringList{"abc", "de", "f"};
        prefs.ourLat = 50.0;
        prefs.ourLon = 0.0;
        tmp.writePreferences(prefs);
        app = testsupport::startApp();
        ctx.emplace(app->context());
        ASSERT_NE(MainWindow::existing(), nullptr);
        ASSERT_NE(MainWindow::existing()->stations(), nullptr);
        MainWindow::existing()->summaryRefreshTimer->stop();
    }
    void TearDown() override
    {
        StationsOnFrequencyWindow::setStationsSource({});
        delete StationsOnFrequencyWindow::existing();
        delete IgnoreWindow::existing();
        testsupport::stopApp(app);
        Prompts::install(nullptr);
    }

    static QStringList column(const QTableWidget *list, int c)
    {
        QStringList texts;
        for (int r = 0; r < list->rowCount(); ++r)
            texts << list->item(r, c)->text();
        return texts;
    }
    static void clickHeading(QTableWidget *list, int c)
    {
        QHeaderView *h = list->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
    }
    static void pick(StationsOnFrequencyWindow *w, const QString &kHz)
    {
        w->frequencyPopup->setCurrentIndex(w->frequencyPopup->findText(kHz));
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
    std::optional<AppContext> ctx;
};

TEST_F(ViewsWindows, StationsOnFrequencyOverTheMainWindowsTable)
{
    StationTable &stations = *MainWindow::existing()->stations();
    ASSERT_EQ(stations.numStations(), 3);

    StationsOnFrequencyWindow *w = StationsOnFrequencyWindow::showWindow(*ctx);
    settle();
    EXPECT_EQ(w->windowTitle(), "Stations On Frequency");
    ASSERT_EQ(w->frequencyPopup->count(), 81);
    EXPECT_EQ(w->frequencyPopup->currentText(), "285");
    QTableWidget *list = w->stationsList;
    ASSERT_EQ(list->columnCount(), 13);
    EXPECT_EQ(column(list, 6), QStringList({"Dziwnow"}));
    EXPECT_EQ(list->horizontalHeaderItem(4)->text(), "kHz");
    EXPECT_TRUE(list->isColumnHidden(0));
    EXPECT_TRUE(list->isColumnHidden(12));
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(list->item(0, c)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter)) << c;
    // City and Country share what the fixed columns leave, 9 to 5.
    EXPECT_EQ(list->columnWidth(1), 50);
    EXPECT_EQ(list->columnWidth(8), 80);
    const int shared = list->columnWidth(6) + list->columnWidth(7);
    EXPECT_EQ(shared, list->viewport()->width() - 540);
    EXPECT_NEAR(list->columnWidth(6) * 5.0, list->columnWidth(7) * 9.0, 14.0);

    // Two stations on one channel, both never heard, in table order; then
    // counts that change while the window is open show only at the next rebuild.
    pick(w, "300");
    EXPECT_EQ(column(list, 12), QStringList({"0", "2"}));
    EXPECT_EQ(column(list, 5), QStringList({"100", "200"}));
    EXPECT_EQ(column(list, 4), QStringList({"300.0", "300.0"}));
    stations.setCount(0, 9);
    stations.setCount(2, 3);
    const QStringList kmBefore = column(list, 10);
    app->ourLat = -30.0;
    EXPECT_EQ(StationsOnFrequencyWindow::showWindow(*ctx), w); // only brought to the front
    EXPECT_EQ(column(list, 0), QStringList({"0", "0"}));
    EXPECT_EQ(column(list, 10), kmBefore);

    clickHeading(list, 1); // ID ascending
    EXPECT_EQ(column(list, 1), QStringList({"007", "010"}));
    EXPECT_EQ(column(list, 0), QStringList({"3", "9"}));
    EXPECT_NE(column(list, 10), kmBefore);
    clickHeading(list, 1); // descending
    EXPECT_EQ(column(list, 1), QStringList({"010", "007"}));
    EXPECT_EQ(list->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    pick(w, "285.5");
    EXPECT_EQ(list->rowCount(), 0);

    // Closing discards the window with its choice and sort: a new one starts at 285, by count.
    w->close();
    settle();
    EXPECT_EQ(StationsOnFrequencyWindow::existing(), nullptr);
    w = StationsOnFrequencyWindow::showWindow(*ctx);
    pick(w, "300");
    EXPECT_EQ(w->content().columnToSortBy, 0);
    EXPECT_EQ(column(w->stationsList, 0), QStringList({"3", "9"}));
}

TEST_F(ViewsWindows, StationsOnFrequencyOverAScriptedTableAndWithoutOne)
{
    RowTable t;
    for (int k = 0; k < 40; ++k)
        t.add({k % 2 ? 301.5 : 290.0, k, 0, 0, 100, "C", "", 0, 0, 40 - k});
    const StationTable *source = &t.table;
    StationsOnFrequencyWindow::setStationsSource([&source] { return source; });

    StationsOnFrequencyWindow *w = StationsOnFrequencyWindow::showWindow(*ctx);
    EXPECT_EQ(w->stationsList->rowCount(), 0);
    pick(w, "301.5");
    ASSERT_EQ(w->stationsList->rowCount(), 20);
    EXPECT_EQ(w->stationsList->item(0, 0)->text(), "1"); // fewest decodes first
    EXPECT_EQ(w->stationsList->item(19, 0)->text(), "39");

    // No station table: the list is emptied and the window goes on.
    source = nullptr;
    pick(w, "290");
    EXPECT_EQ(w->stationsList->rowCount(), 0);
    clickHeading(w->stationsList, 6);
    EXPECT_EQ(w->stationsList->rowCount(), 0);
    EXPECT_EQ(w->content().columnToSortBy, 6);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ViewsWindows, IgnoreWindowShowsStoresAndThePreferencesFileKeeps)
{
    StationTable &stations = *MainWindow::existing()->stations();
    IgnoreWindow *w = IgnoreWindow::showWindow(*ctx);
    settle();
    EXPECT_EQ(w->windowTitle(), "Stations To Ignore");
    EXPECT_EQ(w->entriesText->toPlainText(), "abc\nde\n");

    // The user adds a line with a trailing blank that matches a loaded city,
    // the same entry twice and a one-character line.
    w->entriesText->moveCursor(QTextCursor::End);
    w->entriesText->insertPlainText("Port \nde\nx\n");
    w->close();
    settle();
    EXPECT_EQ(IgnoreWindow::existing(), nullptr);
    const QStringList stored{"abc", "de", "Port ", "de", "x", ""};
    EXPECT_EQ(app->ignoreStations, stored);
    // The station table stays as it was loaded until the next start.
    ASSERT_EQ(stations.numStations(), 3);
    EXPECT_EQ(stations.getCity(0), QByteArray("Portsmouth"));

    w = IgnoreWindow::showWindow(*ctx);
    EXPECT_EQ(w->entriesText->toPlainText(), "abc\nde\nPort \nde\n");
    w->entriesText->setPlainText(w->entriesText->toPlainText() + "x\n");

    // Quitting closes the window, which stores, before the file is written.
    testsupport::stopApp(app);
    PreferencesRecord back;
    PreferencesCodec::read(testsupport::readFile(tmp.configPrefs()), back);
    EXPECT_EQ(back.ignoreStations, QStringList({"abc", "de", "Port ", "de", "x", ""}));
}

TEST_F(ViewsWindows, MenuItemsWhileEachWindowIsInFront)
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindAppHandler(MenuCommand::FileStationsOnAFrequency, [this] {
        StationsOnFrequencyWindow::showWindow(*ctx);
        return true;
    });
    bar.bindAppHandler(MenuCommand::EditStationsToIgnore, [this] {
        IgnoreWindow::showWindow(*ctx);
        return true;
    });
    const auto enabled = [&bar](const char *name) { return bar.item(QString::fromLatin1(name))->isEnabled(); };

    ASSERT_TRUE(bar.choose(QStringLiteral("FileStationsOnAFrequency")));
    StationsOnFrequencyWindow *s = StationsOnFrequencyWindow::existing();
    ASSERT_NE(s, nullptr);
    QApplication::setActiveWindow(s);
    bar.refresh();
    EXPECT_TRUE(enabled("FileStationsOnAFrequency"));
    EXPECT_TRUE(enabled("EditStationsToIgnore"));
    for (const char *off : {"EditCopyFormattedText", "EditDeleteTimestamps", "FileClose", "EditZoomIn", "EditZoomOut",
                            "FileSaveDecodes", "EditClearCounts"})
        EXPECT_FALSE(enabled(off)) << off;
    pick(s, "300");
    ASSERT_TRUE(bar.choose(QStringLiteral("FileStationsOnAFrequency")));
    EXPECT_EQ(StationsOnFrequencyWindow::existing(), s);
    EXPECT_EQ(s->frequencyPopup->currentText(), "300");

    ASSERT_TRUE(bar.choose(QStringLiteral("EditStationsToIgnore")));
    IgnoreWindow *i = IgnoreWindow::existing();
    ASSERT_NE(i, nullptr);
    QApplication::setActiveWindow(i);
    i->entriesText->setFocus();
    bar.refresh();
    EXPECT_TRUE(enabled("EditStationsToIgnore"));
    EXPECT_TRUE(enabled("FileStationsOnAFrequency"));
    EXPECT_TRUE(enabled("EditSelectAll"));
    EXPECT_TRUE(enabled("EditPaste"));
    for (const char *off : {"EditCopyFormattedText", "EditDeleteTimestamps", "FileClose", "EditZoomIn"})
        EXPECT_FALSE(enabled(off)) << off;
    i->entriesText->setPlainText("kept\n");
    ASSERT_TRUE(bar.choose(QStringLiteral("EditStationsToIgnore")));
    EXPECT_EQ(IgnoreWindow::existing(), i);
    EXPECT_EQ(i->entriesText->toPlainText(), "kept\n");
}

} // namespace
