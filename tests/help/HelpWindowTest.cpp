// The help window: one instance, a text area that fills it at every size,
// and the manual back again after the window closes.
#include "Settle.h"

#include "app/AppWindows.h"
#include "app/HelpText.h"
#include "app/HelpWindow.h"
#include "app/Version.h"
#include "model/StationTable.h"
#include "stations/StationListLoader.h"
#include "ui/MainMenuBar.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using testsupport::settle;

// Counts the top-level widgets that are HelpWindows, so a test can tell one shared window from a
// second one opened beside it.
int helpWindowCount()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<HelpWindow *>(w))
            ++n;
    return n;
}

TEST(HelpWindow, ShowHelpTwiceGivesOneWindow)
{
    // Each show or close is followed by settle() so that the checks see the window after the
    // change has taken effect.
    HelpWindow *first = HelpWindow::showWindow();
    settle();
    HelpWindow *second = HelpWindow::showWindow();
    settle();
    EXPECT_EQ(first, second);
    EXPECT_EQ(helpWindowCount(), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Help"));
    EXPECT_EQ(first->size(), QSize(600, 400));
    first->close();
    settle();
    // Closing must also clear the handle that existing() returns, so the next showWindow builds a
    // fresh window.
    EXPECT_EQ(HelpWindow::existing(), nullptr);
}

TEST(HelpWindow, ShowHelpFromTheMenuTwiceGivesOneWindow)
{
    MainMenuBar &bar = MainMenuBar::instance();
    // The handler sends the menu choice through AppWindows::showHelpWindow and returns true, so
    // choose() reports that it was handled.
    bar.bindAppHandler(QStringLiteral("HelpShowHelp"), [] {
        AppWindows::showHelpWindow();
        return true;
    });
    ASSERT_TRUE(bar.choose(QStringLiteral("HelpShowHelp")));
    settle();
    HelpWindow *first = HelpWindow::existing();
    ASSERT_NE(first, nullptr);
    // A marker text: if the second menu choice built a new window or reloaded the manual, this
    // text would be replaced.
    first->manualText->setPlainText(QStringLiteral("kept while open"));
    ASSERT_TRUE(bar.choose(QStringLiteral("HelpShowHelp")));
    settle();
    EXPECT_EQ(HelpWindow::existing(), first);
    EXPECT_EQ(helpWindowCount(), 1);
    EXPECT_EQ(first->manualText->toPlainText(), QStringLiteral("kept while open"));
    first->close();
    settle();
    // MainMenuBar is reached through instance(), so the handler bound here would otherwise stay
    // bound for the tests that run after this one.
    bar.clearAppHandlers();
}

TEST(HelpWindow, TextAreaFillsTheWindowAtEverySize)
{
    HelpWindow *w = HelpWindow::showWindow();
    settle();
    // The text area's geometry must equal rect(), which means it sits at (0,0) and covers the
    // whole window.
    EXPECT_EQ(w->manualText->geometry(), w->rect());
    const QSize sizes[] = {QSize(64, 64), QSize(900, 700), QSize(600, 400)};
    for (const QSize &s : sizes) {
        w->resize(s);
        settle();
        EXPECT_EQ(w->size(), s);
        EXPECT_EQ(w->manualText->geometry(), QRect(QPoint(0, 0), s));
    }
    // A 10 by 10 request is expected to end at 64 by 64, the smallest size the window allows, with
    // the text area still filling it.
    w->resize(10, 10); // below the smallest size
    settle();
    EXPECT_EQ(w->size(), QSize(64, 64));
    EXPECT_EQ(w->manualText->geometry(), w->rect());
    // Goes back to 600 by 400 before the optional screenshot, so the picture shows the window at
    // its default size.
    w->resize(600, 400);
    settle();

    // A picture of the window for a person to look at.
    if (const QByteArray path = qgetenv("MDGPS_HELP_SCREENSHOT"); !path.isEmpty())
        w->grab().save(QString::fromLocal8Bit(path));
    w->close();
    settle();
}

// The summary's column table is aligned with blanks: its second column
// starts at one place on every row only in a fixed-width font.  Prose stays
// in the area's own font.
TEST(HelpWindow, ColumnTableLinesUp)
{
    HelpWindow *w = HelpWindow::showWindow();
    settle();
    QTextDocument *doc = w->manualText->document();
    QList<int> lefts;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        // Table rows start with two blanks and have no ';'. The ';' keeps out the example station
        // line "  451;...", which is checked in another test.
        if (!t.startsWith(QLatin1String("  ")) || t.contains(QLatin1Char(';')))
            continue;
        // Skips the heading word, then the blanks after it. For "  Count   number", the heading
        // runs from 2 to 6, the blanks from 7 to 9, and column ends at 10.
        int column = 2; // the explanation's first letter: after the heading and its blanks
        while (column < t.size() && t.at(column) != QLatin1Char(' '))
            ++column;
        while (column < t.size() && t.at(column) == QLatin1Char(' '))
            ++column;
        // Every table row must have an explanation after its heading; a row that is only a heading
        // would leave column at the end of the text.
        ASSERT_LT(column, t.size()) << t.toStdString();
        QTextCursor c(b);
        c.setPosition(b.position() + column);
        // cursorRect gives the pixel x of that character. The values match on every row only if
        // the blanks and letters before it all have one width.
        lefts.append(w->manualText->cursorRect(c).left());
    }
    ASSERT_EQ(lefts.size(), 13) << "Count .. Last";
    for (int x : lefts)
        EXPECT_EQ(x, lefts.first());
    EXPECT_EQ(w->manualText->toPlainText(), HelpText::manual()) << "the text itself is unchanged";
    // Block 0 is the manual's empty first line (see the startsWith check below), so block 1 is the
    // first line of prose.
    const QTextBlock prose = doc->findBlockByNumber(1);
    EXPECT_FALSE(QTextCursor(prose).charFormat().font().fixedPitch()) << prose.text().toStdString();
    w->close();
    settle();
}

TEST(HelpWindow, EditsAreGoneWhenTheWindowComesBack)
{
    HelpWindow *w = HelpWindow::showWindow();
    // The text area can be edited, Tab moves the focus instead of typing a tab, and long lines
    // wrap because there is no horizontal scroll bar.
    EXPECT_FALSE(w->manualText->isReadOnly());
    EXPECT_TRUE(w->manualText->tabChangesFocus());
    EXPECT_EQ(w->manualText->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    w->manualText->setPlainText(QStringLiteral("scribbled over"));
    w->close();
    settle();
    HelpWindow *again = HelpWindow::showWindow();
    // After a close, showWindow gives a window that holds the full manual again, not the earlier
    // edits.
    EXPECT_EQ(again->manualText->toPlainText(), HelpText::manual());
    again->close();
    settle();
}

TEST(HelpText, ManualCoversItsSections)
{
    const QString text = HelpText::manual();
    EXPECT_TRUE(text.startsWith(QLatin1Char('\n'))); // empty first line
    const char *expected[] = {"Merivane DGPS " MDGPS_VERSION_TEXT,
                              "Open I/Q File...",
                              "Stop Processing File",
                              "Save Decodes...",
                              "Load Decodes...",
                              "Save Tab Delimited...",
                              "Graphing Window",
                              "SDR# and KiwiSDR recordings are read",
                              "Above the bars",
                              "Open Audio File...",
                              "Audio Input Decoding",
                              "SDR Interface",
                              "Station Map",
                              "UNID WIndow",
                              "Stations To Ignore",
                              "Set I/Q File DIrectory...",
                              "Monitor I/Q File Directory",
                              "Just message types 6 and 9",
                              "Step Minus Limit",
                              "File wait time",
                              "dgps_station_list.txt",
                              "Ctrl+",
                              "Audio Input Configuration",
                              "Use SrdDx",
                              "Connect SDRPlay",
                              "SDRplay (simulated)",
                              "Network Interface",
                              "Dropped: N s"};
    // Each fragment is searched for as plain text, and the stream output names the fragment that
    // is missing.
    for (const char *e : expected)
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e;
    // Shortcuts are written as "Ctrl+" only, with no Cmd or Command form.
    EXPECT_FALSE(text.contains(QStringLiteral("Cmd+")));
    EXPECT_FALSE(text.contains(QStringLiteral("Command")));
}

// The sample list the manual points to is shipped, and the manual's example
// line is a station of it, read by the rules of the user's list.
TEST(HelpText, SampleStationListItNamesIsShipped)
{
    const QString text = HelpText::manual();
    ASSERT_TRUE(text.contains(QStringLiteral("\"dgps_station_list_sample.txt\", is in the Resources folder")));
    QFile f(QStringLiteral(MDGPS_SOURCE_RESOURCES "/dgps_station_list_sample.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sample = f.readAll();

    const qsizetype at = text.indexOf(QStringLiteral("\n  451;"));
    ASSERT_GE(at, 0) << "the example line";
    // Starts 3 characters past the match, which skips the newline and the two blanks. For at = 100
    // with the next newline at 140, the length is 140-100-3 = 37, covering characters 103 to 139.
    const QString example = text.mid(at + 3, text.indexOf(QLatin1Char('\n'), at + 1) - at - 3);
    auto fromManual = StationListLoader::createTable();
    // The user-list rules must store exactly one station from that one line.
    ASSERT_EQ(StationListLoader::loadUserList(example.toUtf8(), {}, *fromManual).stored, 1);
    EXPECT_TRUE(sample.split('\n').contains(example.toUtf8())) << example.toStdString();
}

} // namespace
