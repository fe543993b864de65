// The preferences window: what it shows, what closing stores, the library
// calls in their order, the menu item it disables, and its closing at quit.
#include "app/PreferencesWindow.h"
#include "CommaLocale.h"
#include "ControlLayout.h"
#include "ProbeApp.h"
#include "Settle.h"
#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "model/AppPaths.h"
#include "model/PreferencesCodec.h"
#include "model/Prompts.h"
#include "summary/MainWindow.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

using testsupport::settle;

// An application object with the defaults of a run without a preferences
// file, temporary folders, the probe library and scripted prompts.
class PrefsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        // Installed before the AppObject is made and removed in TearDown only after the app has
        // shut down, so prompts is in place for the object's whole life.
        Prompts::install(&prompts);
        app = std::make_unique<AppObject>();
        // setDefaults followed by searchStep 1 gives the startup defaults' record, as the codec
        // test checks.
        PreferencesCodec::setDefaults(*app);
        app->searchStep = 1;
    }
    void TearDown() override
    {
        // A window still open is deleted first, before the app it was shown for is shut down.
        if (PreferencesWindow *w = PreferencesWindow::existing())
            delete w;
        if (app) {
            app->shutdown();
            app.reset();
        }
        // settle runs what is still queued before the prompts are removed. The library path is
        // then put back for the next test, since one test points it at a missing library.
        settle();
        Prompts::install(nullptr);
        BeaconCore::setLibraryPath(AppPaths::libraryPath());
    }

    // Takes a fresh context each time. Calling this again while the window exists brings the same
    // window forward, as the menu test below shows.
    PreferencesWindow *showPreferences()
    {
        AppContext ctx = app->context();
        return PreferencesWindow::showWindow(ctx);
    }

    // Opens the window, lets edit() change its fields, closes it.
    template<typename F>
    void openEditClose(F edit)
    {
        PreferencesWindow *w = showPreferences();
        settle();
        edit(w);
        // The log is cleared after editing and before closing, so the probe's lines hold only the
        // calls that closing makes.
        probe->clearLog();
        w->close();
        settle();
        // Closing destroys the window, so existing() no longer finds it.
        EXPECT_EQ(PreferencesWindow::existing(), nullptr);
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
};

TEST_F(PrefsWindow, ControlsAndTheirPlaces)
{
    PreferencesWindow *w = showPreferences();
    settle();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(w->centralWidget()->size(), QSize(600, 362));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()); // not resizable
    ASSERT_NE(w->menuBar(), nullptr);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

    // In creation order; the fields and boxes among them in tab order too.
    struct Expected {
        const char *name;
        const char *text;
    };
    const Expected controls[] = {
        {"latLabel", "Latitude:"},
        {"lonLabel", "Longitude:"},
        {"maxZCountErrorLabel", "Max zCount Error:"},
        {"zCountOffsetLabel", "zCount Offset:"},
        {"halfKHzChannelsCheckBox", "0.5 kHz Channels"},
        {"latField", "40"},
        {"lonField", "-77"},
        {"maxZCountErrorField", "15"},
        {"zCountOffsetField", "24"},
        {"checkForUpdatesCheckBox", "Check For Updates"},
        {"justMsg69CheckBox", "Just message types 6 and 9"},
        {"minCountsField", "1"},
        {"minCountsLabel", "Minimum Counts To Display:"},
        {"autoSaveCheckBox", "Auto Save Decodes"},
        {"showAllStationsInMapCheckBox", "Show all received stations in map"},
        {"showCountsInMapCheckBox", "Show counts in map"},
        {"stepMinusLabel", "Step Minus Limit:"},
        {"stepPlusLabel", "Step Plus Limit:"},
        {"stepSizeLabel", "Step Size:"},
        {"stepMinusField", "0"},
        {"stepPlusField", "0"},
        {"stepSizeField", "1"},
        {"stepMinusHzLabel", "Hz"},
        {"stepPlusHzLabel", "Hz"},
        {"stepSizeHzLabel", "Hz"},
        {"fileWaitTimeLabel", "File wait time:"},
        {"fileWaitTimeSecLabel", "sec"},
        {"fileWaitTimeField", "0"},
        {"dataOffsetField", "0"},
        {"dataOffsetLabel", "Offset:"},
    };
    // children() lists the central widget's children in creation order, so the k-th expected
    // control must be the k-th child.
    const QObjectList children = w->centralWidget()->children();
    int k = 0;
    for (const Expected &e : controls) {
        auto *c = w->findChild<QWidget *>(QString::fromLatin1(e.name));
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(children.value(k++), c) << e.name << " out of creation order";
        QString text;
        if (auto *l = qobject_cast<QLabel *>(c))
            text = l->text();
        else if (auto *b = qobject_cast<QCheckBox *>(c))
            text = b->text();
        else if (auto *t = qobject_cast<QLineEdit *>(c))
            text = t->text();
        EXPECT_EQ(text, QString::fromUtf8(e.text)) << e.name;
    }
    // Names ending in Field or CheckBox are the editable controls; starting from the 0.5 kHz box,
    // the tab chain must visit them in the listed order.
    QStringList fieldsAndBoxes;
    for (const Expected &e : controls)
        if (QByteArray(e.name).endsWith("Field") || QByteArray(e.name).endsWith("CheckBox"))
            fieldsAndBoxes << QString::fromLatin1(e.name);
    EXPECT_EQ(testsupport::tabOrderFrom(w->halfKHzChannelsCheckBox), fieldsAndBoxes);
    EXPECT_TRUE(testsupport::controlsFitWithoutOverlap(w->centralWidget()));
    EXPECT_FALSE(w->halfKHzChannelsCheckBox->isChecked());
    // The update box shows the inverse of noUpdateCheck and the messages 6 and 9 box the inverse
    // of allMsgTypes, as the later tests confirm.
    EXPECT_TRUE(w->checkForUpdatesCheckBox->isChecked());
    EXPECT_TRUE(w->justMsg69CheckBox->isChecked());
    EXPECT_FALSE(w->autoSaveCheckBox->isChecked());
    // A picture of the window for a person to look at.
    if (const QByteArray path = qgetenv("MDGPS_PREFS_SCREENSHOT"); !path.isEmpty())
        w->grab().save(QString::fromLocal8Bit(path));
    w->close();
    settle();
}

TEST_F(PrefsWindow, TypedTextsAndWhatClosingStores)
{
    struct Case {
        // A pointer to a QLineEdit member of the window, applied to each newly opened window.
        QLineEdit *PreferencesWindow::*field;
        const char *text;
        std::function<double()> stored;
        double expected;
    };
    const auto lat = [this] { return app->ourLat; };
    const auto minCounts = [this] { return double(app->minimumCountsToDisplay); };
    const auto stepMinus = [this] { return double(app->minusFreq); };
    const auto maxZ = [this] { return double(app->maxZCountError); };
    const auto offset = [this] { return double(app->zCountOffset); };
    // Parsing takes the leading number and ignores what follows: 41.5N gives 41.5 and 12abc gives
    // 12, while an empty text or one starting with a letter gives 0. Whole-number fields cut
    // toward zero (2.9 to 2, -3.7 to -3), and minimum counts is then lifted to 1, so -2.9 and 0
    // both give 1. Values beyond the Int32 range, such as 1e999 or 3000000000, stop at its limits.
    const Case cases[] = {
        {&PreferencesWindow::latField, "41.5N", lat, 41.5},
        {&PreferencesWindow::latField, "", lat, 0.0},
        {&PreferencesWindow::latField, "N41", lat, 0.0},
        {&PreferencesWindow::minCountsField, "12abc", minCounts, 12},
        {&PreferencesWindow::minCountsField, "-2.9", minCounts, 1},
        {&PreferencesWindow::minCountsField, "0", minCounts, 1},
        {&PreferencesWindow::minCountsField, "2.9", minCounts, 2},
        {&PreferencesWindow::stepMinusField, "-3.7", stepMinus, -3},
        {&PreferencesWindow::maxZCountErrorField, "1e999", maxZ, std::numeric_limits<int32_t>::max()},
        {&PreferencesWindow::zCountOffsetField, "-1e999", offset, std::numeric_limits<int32_t>::min()},
        {&PreferencesWindow::maxZCountErrorField, "3000000000", maxZ, std::numeric_limits<int32_t>::max()},
    };
    for (const Case &c : cases) {
        openEditClose([&](PreferencesWindow *w) { (w->*c.field)->setText(QString::fromUtf8(c.text)); });
        EXPECT_EQ(c.stored(), c.expected) << c.text;
        // Each case starts from the defaults again, since closing the window wrote into app.
        PreferencesCodec::setDefaults(*app);
        app->searchStep = 1;
    }
}

// Under a comma locale a listener types the decimal comma: every field takes
// it like the point instead of cutting the number there, and the window shows
// (and the file keeps) the number with its point.
TEST_F(PrefsWindow, ADecimalCommaIsReadLikeThePoint)
{
    // The comma locale lasts only for this test; where it cannot be set, the test is skipped.
    ScopedCommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (scripts/install-deps.sh does it)";

    openEditClose([](PreferencesWindow *w) {
        w->latField->setText(QStringLiteral("-33,8688"));
        w->lonField->setText(QStringLiteral("12,75"));
        w->minCountsField->setText(QStringLiteral("2,9"));
        w->stepMinusField->setText(QStringLiteral("-3,7"));
        // A point still works under the comma locale: 1.5 stores 1.
        w->stepPlusField->setText(QStringLiteral("1.5"));
    });
    EXPECT_EQ(app->ourLat, -33.8688);
    EXPECT_EQ(app->ourLon, 12.75);
    EXPECT_EQ(app->minimumCountsToDisplay, 2) << "cut as 2.9 is, not read as 2 and 9";
    EXPECT_EQ(app->minusFreq, -3);
    EXPECT_EQ(app->plusFreq, 1);

    // Reopening shows the stored values, written with the point.
    PreferencesWindow *w = showPreferences();
    EXPECT_EQ(w->lonField->text(), QStringLiteral("12.75"));
    EXPECT_EQ(w->latField->text(), QStringLiteral("-33.8688"));
    w->close();
    settle();

    PreferencesRecord back;
    // A round trip through the codec keeps the value the comma produced.
    PreferencesCodec::read(PreferencesCodec::write(*app), back);
    EXPECT_EQ(back.ourLon, 12.75);
}

TEST_F(PrefsWindow, ClosingCallsTheLibraryInOrder)
{
    openEditClose([](PreferencesWindow *w) {
        w->maxZCountErrorField->setText(QStringLiteral("1e999"));
        w->zCountOffsetField->setText(QStringLiteral("18"));
        w->justMsg69CheckBox->setChecked(false);
        w->stepMinusField->setText(QStringLiteral("-3.7"));
        w->stepPlusField->setText(QStringLiteral("5"));
        w->stepSizeField->setText(QStringLiteral("0"));
    });
    // The calls come in this order: the Z-count tolerance, saturated from 1e999 to 2147483647;
    // then the offset; then 1, because the unchecked box means all message types; then the step
    // plan, with -3 and 5 taken from the fields.
    const std::vector<std::string> expected = {"set_max_zcount_error(2147483647)", "set_zcount_offset(18)",
                                               "set_decodeAllMsgTypes(1)", "set_decodeSteps(-3,5,1,1)"};
    EXPECT_EQ(probe->lines(), expected);
    EXPECT_TRUE(app->allMsgTypes);
    EXPECT_EQ(app->stepSize, 1); // stored 0, raised on the way to the library
}

TEST_F(PrefsWindow, TheMainWindowPassesTheStepPlanWhenItIsOpen)
{
    // With the main window open, closing sends the same four calls in the same order, and the step
    // plan carries the typed plus limit of 20.
    AppContext ctx = appObject().context();
    MainWindow::instance(ctx);
    settle();
    openEditClose([](PreferencesWindow *w) { w->stepPlusField->setText(QStringLiteral("20")); });
    const std::vector<std::string> names = probe->names();
    const std::vector<std::string> expected = {"set_max_zcount_error", "set_zcount_offset", "set_decodeAllMsgTypes",
                                               "set_decodeSteps"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(probe->calls("set_decodeSteps"), std::vector<std::string>{"set_decodeSteps(0,20,1,1)"});
}

TEST_F(PrefsWindow, OpeningAndClosingWithoutEditsKeepsEveryValue)
{
    app->ourLat = 51.123456;
    app->ourLon = -1.5;
    app->halfKHzChannels = 2; // not 0 or 1: shows unchecked, stores 0
    app->noUpdateCheck = true;
    app->autoSave = true;
    app->showCountsInMap = true;
    app->minusFreq = -40;
    app->plusFreq = 40;
    app->stepSize = 10;
    app->fileWaitTime = 7;
    app->session().dataOffset = 4096;
    const PreferencesRecord before = *app;
    openEditClose([](PreferencesWindow *w) {
        EXPECT_FALSE(w->halfKHzChannelsCheckBox->isChecked());
        EXPECT_FALSE(w->checkForUpdatesCheckBox->isChecked());
    });
    EXPECT_EQ(app->ourLat, before.ourLat);
    EXPECT_EQ(app->ourLon, before.ourLon);
    EXPECT_EQ(app->halfKHzChannels, 0);
    EXPECT_TRUE(app->noUpdateCheck);
    EXPECT_TRUE(app->autoSave);
    EXPECT_TRUE(app->showCountsInMap);
    EXPECT_FALSE(app->showAllStationsInMap);
    EXPECT_EQ(app->minusFreq, -40);
    EXPECT_EQ(app->plusFreq, 40);
    EXPECT_EQ(app->stepSize, 10);
    EXPECT_EQ(app->fileWaitTime, 7);
    EXPECT_EQ(app->session().dataOffset, 4096);
    // No field was typed, so the tolerance and offset keep the values setDefaults gave them.
    EXPECT_EQ(app->maxZCountError, 15);
    EXPECT_EQ(app->zCountOffset, 24);
}

TEST_F(PrefsWindow, PreferencesIsDisabledWhileTheWindowIsInFront)
{
    MainMenuBar &bar = MainMenuBar::instance();
    // Binds the menu command so that choosing it opens the preferences window, or raises it if it
    // is already open.
    bar.bindAppHandler(MenuCommand::EditPreferences, [this] {
        showPreferences();
        return true;
    });
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // refresh decides the item's state from the active window, so it is called after each change
    // of active window.
    bar.refresh();
    EXPECT_TRUE(bar.item(QStringLiteral("EditPreferences"))->isEnabled());

    ASSERT_TRUE(bar.choose(QStringLiteral("EditPreferences")));
    PreferencesWindow *w = PreferencesWindow::existing();
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    bar.refresh();
    EXPECT_FALSE(bar.item(QStringLiteral("EditPreferences"))->isEnabled());

    // Behind another window: choosing it brings the same window forward, edits kept.
    w->latField->setText(QStringLiteral("12.25"));
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(bar.choose(QStringLiteral("EditPreferences")));
    EXPECT_EQ(PreferencesWindow::existing(), w);
    EXPECT_EQ(w->latField->text(), QStringLiteral("12.25"));
    w->close();
    settle();
    EXPECT_EQ(app->ourLat, 12.25);
}

TEST_F(PrefsWindow, AnOpenWindowStoresBeforeTheFileIsWrittenAtQuit)
{
    PreferencesWindow *w = showPreferences();
    settle();
    w->latField->setText(QStringLiteral("41.5N"));
    w->minCountsField->setText(QStringLiteral("12abc"));
    // Shutting down with the window open must close the window and store its fields before the
    // file is written to the configuration folder. The values follow the parse rules: 41.5N is
    // stored as 41.5 and 12abc as 12.
    app->shutdown();
    app.reset();
    settle();
    EXPECT_EQ(PreferencesWindow::existing(), nullptr);

    QFile file(tmp.filePath(QStringLiteral("config/MerivaneDGPS Prefs")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    PreferencesRecord back;
    PreferencesCodec::read(file.readAll(), back);
    EXPECT_EQ(back.ourLat, 41.5);
    EXPECT_EQ(back.minimumCountsToDisplay, 12);
}

TEST_F(PrefsWindow, AMissingLibraryStopsTheStoringAtItsCall)
{
    // A library path that leads nowhere makes the first library call, set_max_zcount_error, fail.
    // Closing then keeps the fields stored before that call, shows one message naming the call,
    // and stores nothing after it.
    BeaconCore::setLibraryPath(tmp.filePath(QStringLiteral("no-such-library.so")));
    openEditClose([](PreferencesWindow *w) {
        w->latField->setText(QStringLiteral("10"));
        w->minCountsField->setText(QStringLiteral("7"));
        w->autoSaveCheckBox->setChecked(true);
    });
    EXPECT_EQ(app->ourLat, 10.0);
    EXPECT_EQ(app->minimumCountsToDisplay, 7);
    EXPECT_FALSE(app->autoSave); // after the failed call: not stored
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("set_max_zcount_error")))
        << prompts.messages[0].toStdString();
}

} // namespace
