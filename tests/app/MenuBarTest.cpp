/*
 * Tests the process-wide menu bar of the running program through the AppRun fixture, each test
 * calling start() first: every entry's caption, shortcut, order and role; which handler a
 * triggered item runs, the front window's or else the application's; how items are enabled at each
 * refresh; errors reported when a handler throws; the standard edit commands acting on the focused
 * field; shortcuts from any window; and Quit. makeFrontWindow gives a test its own window, showing
 * the shared bar, to bind handlers to, and the test closes it at the end, which also deletes it.
 * The fixture's prompts record every message and question and give back the answers a test queues.
 */
#include "AppFixture.h"
#include "WaitFor.h"

#include "app/Version.h"
#include "charts/StationMapWindow.h"
#include "model/PreferencesFile.h"
#include "summary/MainWindow.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/UnhandledError.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>

namespace {

// Where the windows and the keys were when a wait gave up: the active window
// by its title, the focus and the open menu by their classes.
std::string activeNow()
{
    const QWidget *window = QApplication::activeWindow();
    // Maps a null widget to "none" so the message can be built when nothing has the focus or no
    // popup is open.
    const auto name = [](const QWidget *w) { return w ? std::string(w->metaObject()->className()) : std::string("none"); };
    return "; the active window is " + (window ? "\"" + window->windowTitle().toStdString() + "\"" : std::string("none"))
           + ", focus " + name(QApplication::focusWidget()) + ", open menu " + name(QApplication::activePopupWidget());
}

// One row per entry: the menu's object name, the item's object name, its caption ("-" marks a
// separator) and its shortcut in portable text, empty when it has none.
struct Expected {
    const char *menu, *name, *caption, *shortcut;
};

// Every entry of the bar, top to bottom, with the Ctrl shortcuts the user sees.
const Expected kExpected[] = {
    {"FileMenu", "FileOpenIQFile", "Open I/Q File...", "Ctrl+O"},
    {"FileMenu", "FileSetIQFileDIrectory", "Set I/Q File DIrectory...", ""},
    {"FileMenu", "FileMonitorIQFileDirectory", "Monitor I/Q File Directory", ""},
    {"FileMenu", "FileNetworkInterface", "Network Interface", ""},
    {"FileMenu", "FileSDRInterface", "SDR Interface", ""},
    {"FileMenu", "EditSeparator10", "-", ""},
    {"FileMenu", "FileOpenAudioFile", "Open Audio File...", "Ctrl+D"},
    {"FileMenu", "EditAudioInputDecoding", "Audio Input Decoding", "Ctrl+N"},
    {"FileMenu", "EditSeparator11", "-", ""},
    {"FileMenu", "FileSaveDecodes", "Save Decodes...", "Ctrl+S"},
    {"FileMenu", "FileSaveTabDelimited", "Save Tab Delimited...", ""},
    {"FileMenu", "FileExporttoRNAREURWWFile", "Export to RNA/REU/RWW File...", ""},
    {"FileMenu", "FileLoadDecodes", "Load Decodes...", "Ctrl+E"},
    {"FileMenu", "FileStationMap", "Station Map", "Ctrl+P"},
    {"FileMenu", "FileStationsOnAFrequency", "Stations On A Frequency...", ""},
    {"FileMenu", "EditSeparator12", "-", ""},
    {"FileMenu", "FileCountDecodesInDirectory", "Count Decodes In Directory", ""},
    {"FileMenu", "FileCorrelateFromDecodes", "Correlate From Decodes", ""},
    {"FileMenu", "FileClose", "Close", "Ctrl+W"},
    {"FileMenu", "FileQuit", "&Quit", "Ctrl+Q"},
    {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z"},
    {"EditMenu", "EditSeparator1", "-", ""},
    {"EditMenu", "EditCut", "Cu&t", "Ctrl+X"},
    {"EditMenu", "EditCopy", "&Copy", "Ctrl+C"},
    {"EditMenu", "EditPaste", "&Paste", "Ctrl+V"},
    {"EditMenu", "EditClear", "&Delete", ""},
    {"EditMenu", "EditZoomIn", "Zoom In", "Ctrl++"},
    {"EditMenu", "EditZoomOut", "Zoom Out", "Ctrl+-"},
    {"EditMenu", "EditSeparator2", "-", ""},
    {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A"},
    {"EditMenu", "EditStopProcessingFile", "Stop Processing File", "Ctrl+."},
    {"EditMenu", "EditStopProcesingAllFiles", "Stop Procesing All Files", ""},
    {"EditMenu", "EditCopyFormattedText", "Copy Formatted Text", "Ctrl+T"},
    {"EditMenu", "RNAREURWWClipboardEdit", "RNA/REU/RWW To Clipboard", ""},
    {"EditMenu", "EditPreferences", "Preferences", ""},
    {"EditMenu", "EditCreateGraph", "Graphing Window", "Ctrl+G"},
    {"EditMenu", "EditUNIDWIndow", "UNID WIndow", "Ctrl+U"},
    {"EditMenu", "EditStationsToIgnore", "Stations To Ignore", ""},
    {"EditMenu", "EditAboutMerivaneDGPS", "About Merivane DGPS...", ""},
    {"EditMenu", "UntitledSeparator", "-", ""},
    {"EditMenu", "EditClearCounts", "Clear All Counts", "Ctrl+L"},
    {"EditMenu", "EditDeleteTimestamps", "Delete Timestamps", "Ctrl+M"},
    {"HelpMenu", "HelpShowHelp", "Show Help", ""},
};

// A window of some other subsystem: shows the shared bar, binds handlers.
QMainWindow *makeFrontWindow()
{
    // Has no parent: WA_DeleteOnClose makes the test's close() delete it.
    auto w = new QMainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The bar must be installed before the window is shown and activated, so that it becomes the
    // front window the bar serves.
    MainMenuBar::instance().installOn(w);
    w->show();
    w->activateWindow();
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(testsupport::waitFor([w] { return w->isActiveWindow(); })) << "the new window comes to the front" << activeNow();
    return w;
}

// Throws from its own event handler on QEvent::User only, so the exception escapes event dispatch;
// any other event goes to QObject as usual.
class ThrowingObject : public QObject {
protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw PreferencesFileError(QStringLiteral("disk on fire"), 5);
        return QObject::event(e);
    }
};

} // namespace

// Registered with QDesktopServices::setUrlHandler, which calls the slot by its name "open", so it
// needs Q_OBJECT and the moc include at the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST_F(AppRun, EveryMenuItemHasItsCaptionShortcutAndPlace)
{
    start();
    MainMenuBar &bar = MainMenuBar::instance();
    EXPECT_EQ(bar.menu(QStringLiteral("FileMenu"))->title(), QStringLiteral("&File"));
    EXPECT_EQ(bar.menu(QStringLiteral("EditMenu"))->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(bar.menu(QStringLiteral("HelpMenu"))->title(), QStringLiteral("Help"));

    QHash<QString, QStringList> order;
    // Collects each menu's item names in table order, compared below with the bar's own order.
    for (const Expected &e : kExpected) {
        SCOPED_TRACE(e.name);
        order[QString::fromLatin1(e.menu)] << QString::fromLatin1(e.name);
        QAction *a = bar.item(QString::fromLatin1(e.name));
        ASSERT_NE(a, nullptr);
        // Separators are checked only for being separators; their captions and shortcuts are not
        // compared.
        if (QByteArray(e.caption) == "-") {
            EXPECT_TRUE(a->isSeparator());
            continue;
        }
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
        // PortableText gives "Ctrl+O" on every platform, matching the table whatever the native
        // modifier is called.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(e.shortcut));
        EXPECT_FALSE(a->isChecked());
        EXPECT_TRUE(a->isVisible());
    }
    // Counts of the table's own rows, so that the order checks below cannot pass on a table cut
    // short.
    EXPECT_EQ(order[QStringLiteral("FileMenu")].size(), 20);
    EXPECT_EQ(order[QStringLiteral("EditMenu")].size(), 22);
    for (const QString &menu : {QStringLiteral("FileMenu"), QStringLiteral("EditMenu"), QStringLiteral("HelpMenu")})
        EXPECT_EQ(bar.itemNames(menu), order[menu]) << menu.toStdString();

    EXPECT_EQ(bar.item(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
    EXPECT_EQ(bar.item(QStringLiteral("EditPreferences"))->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(bar.item(QStringLiteral("EditAboutMerivaneDGPS"))->menuRole(), QAction::AboutRole);
    EXPECT_EQ(bar.item(QStringLiteral("RNAREURWWClipboardEdit"))->property("index").toInt(), 0);
    // A separator's text is empty, although its table caption is "-".
    EXPECT_EQ(bar.item(QStringLiteral("EditSeparator10"))->text(), QString()); // not drawn as "-"

    // A handler that sets the check mark decides alone: triggering does not toggle it.
    QMainWindow *w = makeFrontWindow();
    // With the handler below it toggles a flag and sets the check mark from it: triggered twice it
    // reads true then false, not toggled a second time by the action itself.
    QAction *monitor = bar.item(QStringLiteral("EditZoomIn"));
    bool watching = false;
    bar.bindWindowHandler(w, monitor->objectName(), [&] {
        watching = !watching;
        monitor->setCheckable(true);
        monitor->setChecked(watching);
        return true;
    });
    monitor->trigger();
    EXPECT_TRUE(monitor->isChecked());
    monitor->trigger();
    EXPECT_FALSE(monitor->isChecked());
    // The item belongs to the process-wide bar and would otherwise stay checkable after this test.
    monitor->setCheckable(false);
    w->close();

    // The main window shows the same three menus.
    QMenuBar *shown = MainWindow::existing()->menuBar();
    ASSERT_EQ(shown->actions().size(), 3);
    EXPECT_EQ(shown->actions()[0]->menu(), bar.menu(QStringLiteral("FileMenu")));
    EXPECT_EQ(shown->actions()[2]->menu(), bar.menu(QStringLiteral("HelpMenu")));
}

TEST_F(AppRun, CountAndCorrelateStayDisabledAtEveryRefresh)
{
    start();
    MainMenuBar &bar = MainMenuBar::instance();
    QAction *count = bar.item(QStringLiteral("FileCountDecodesInDirectory"));
    QAction *correlate = bar.item(QStringLiteral("FileCorrelateFromDecodes"));
    bar.refresh();
    EXPECT_FALSE(count->isEnabled());
    EXPECT_FALSE(correlate->isEnabled());
    EXPECT_TRUE(bar.item(QStringLiteral("FileSDRInterface"))->isEnabled());

    // A window in front that handles both and even enables them.
    QMainWindow *w = makeFrontWindow();
    int runs = 0;
    // The comma operator counts the run, then returns true, claiming the item.
    bar.bindWindowHandler(w, count->objectName(), [&] { return ++runs, true; });
    bar.bindWindowHandler(w, correlate->objectName(), [&] { return ++runs, true; });
    // This enable handler switches both items on, yet each refresh below must still leave them
    // disabled.
    bar.setWindowEnableHandler(w, [&] {
        count->setEnabled(true);
        correlate->setEnabled(true);
    });
    for (int i = 0; i < 3; ++i) {
        bar.refresh();
        EXPECT_FALSE(count->isEnabled());
        EXPECT_FALSE(correlate->isEnabled());
    }
    // choose reports false for a disabled item and none of the bound handlers runs.
    EXPECT_FALSE(bar.choose(count->objectName()));
    EXPECT_EQ(runs, 0);
    w->close();
}

TEST_F(AppRun, TheFrontWindowsHandlerRunsElseTheApplications)
{
    start();
    MainMenuBar &bar = MainMenuBar::instance();
    // Nothing handles this item until the window below binds it, so it starts disabled.
    QAction *copyText = bar.item(QStringLiteral("EditZoomOut")); // only the station map handles it
    bar.refresh();
    EXPECT_FALSE(copyText->isEnabled()); // nobody handles it yet

    QMainWindow *w = makeFrontWindow();
    int copies = 0;
    bool takeMap = false;
    int mapRuns = 0;
    bar.bindWindowHandler(w, copyText->objectName(), [&] { return ++copies, true; });
    // Returning takeMap, false here, declines the item, so the application's handler opens the
    // station map: one more visible window.
    bar.bindWindowHandler(w, QStringLiteral("FileStationMap"), [&] { return ++mapRuns, takeMap; });
    // No explicit refresh is needed: it happened when the window became active.
    EXPECT_TRUE(copyText->isEnabled()); // refreshed when the window became active
    copyText->trigger();
    EXPECT_EQ(copies, 1);

    const int before = visibleWindows();
    bar.item(QStringLiteral("FileStationMap"))->trigger(); // the window passes it on
    EXPECT_EQ(mapRuns, 1);
    EXPECT_EQ(visibleWindows(), before + 1);

    w->close();
    if (StationMapWindow *map = StationMapWindow::existing())
        map->close(); // the map opened above handles the item too
    // Lets both closes take effect before the last refresh, so that no handler of the item remains
    // and it is disabled again.
    QApplication::processEvents();
    bar.refresh();
    EXPECT_FALSE(copyText->isEnabled());
}

// A misspelt command must fail where it is bound, not leave an item dead.
TEST_F(AppRun, BindingANameNoItemHasIsRefused)
{
    start();
    MainMenuBar &bar = MainMenuBar::instance();
    QMainWindow *w = makeFrontWindow();
    const auto handler = [] { return true; };
    // Near spellings, differing only in case or an extra letter, and the empty name are refused at
    // once by both kinds of binding.
    for (const char *name : {"FileOpenIQFiles", "EditUnidWindow", "FileSetIQFileDirectory", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(bar.bindWindowHandler(w, QString::fromLatin1(name), handler), std::invalid_argument);
        EXPECT_THROW(bar.bindAppHandler(QString::fromLatin1(name), handler), std::invalid_argument);
    }
    // The constants name the items as the menu table spells them.
    EXPECT_NO_THROW(bar.bindWindowHandler(w, MenuCommand::EditUnidWindow, handler));
    EXPECT_NO_THROW(bar.bindWindowHandler(w, MenuCommand::FileSetIQFileDirectory, handler));
    w->close();
}

TEST_F(AppRun, EachWindowOpenedTwiceFromItsItemExistsOnce)
{
    start();
    const char *items[] = {"EditPreferences",      "HelpShowHelp",     "FileStationMap",
                           "FileNetworkInterface", "FileSDRInterface", "FileStationsOnAFrequency",
                           "EditStationsToIgnore"};
    // The second trigger of an item adds no window: the window opened by the first is reused.
    for (const char *name : items) {
        SCOPED_TRACE(name);
        const int before = visibleWindows();
        QAction *a = MainMenuBar::instance().item(QString::fromLatin1(name));
        a->trigger();
        EXPECT_EQ(visibleWindows(), before + 1);
        a->trigger();
        EXPECT_EQ(visibleWindows(), before + 1);
    }
}

TEST_F(AppRun, AHandlerThatThrowsIsReportedAndTheProgramGoesOn)
{
    start();
    MainMenuBar &bar = MainMenuBar::instance();
    QMainWindow *w = makeFrontWindow();
    bar.bindWindowHandler(w, QStringLiteral("EditClearCounts"),
                          []() -> bool { throw std::runtime_error("counts gone"); });
    bar.item(QStringLiteral("EditClearCounts"))->trigger();
    // The throw becomes exactly one message: "Exception", a number, the error's text and its type,
    // then a blank line and a stack.
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString text = prompts.messages[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exception 0  counts gone  std::runtime_error\n\n")))
        << text.toStdString();
    // The stack is everything after the first blank line, one entry per line.
    const QStringList stack = text.section(QStringLiteral("\n\n"), 1).split(QLatin1Char('\n'));
    EXPECT_GE(stack.size(), 2);
    EXPECT_FALSE(stack.last().isEmpty()); // no line break after the last entry

    // An error escaping an event handler reaches notify(), with its number.
    ThrowingObject obj;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&obj, &event);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[1].startsWith(QStringLiteral("Exception 5  disk on fire  PreferencesFileError\n\n")))
        << prompts.messages[1].toStdString();

    // The program goes on: the same item and others still work.
    bar.item(QStringLiteral("EditClearCounts"))->trigger();
    EXPECT_EQ(prompts.messages.size(), 3);
    // Queued answer for the About question; the question's text is the name followed by the
    // version macro, joined as adjacent literals.
    prompts.answers.push_back(Prompts::Action);
    bar.item(QStringLiteral("EditAboutMerivaneDGPS"))->trigger();
    EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Merivane DGPS " MDGPS_VERSION_TEXT)});
    w->close();
}

TEST_F(AppRun, AboutOpensTheWebPageOnlyForVisitWebsite)
{
    start();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // The first About is answered Action, which opens nothing; the second Alternate, which opens
    // the product's web page.
    prompts.answers = {Prompts::Action, Prompts::Alternate};
    QAction *about = MainMenuBar::instance().item(QStringLiteral("EditAboutMerivaneDGPS"));
    about->trigger();
    EXPECT_TRUE(catcher.urls.isEmpty());
    about->trigger();
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(AppObject::productWebPage())});
    EXPECT_EQ(prompts.questions.size(), 2);
    // Unregistered so that the handler does not outlive this test's catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(AppRun, StandardEditCommandsFollowTheFocusedField)
{
    start();
    MainMenuBar &bar = MainMenuBar::instance();
    QMainWindow *w = makeFrontWindow();
    auto edit = new QLineEdit(QStringLiteral("Cape Henlopen"));
    w->setCentralWidget(edit);
    edit->setFocus();
    // Leaves the field focused with no selection, so Copy has nothing to act on while Select All
    // still does.
    edit->deselect();
    QApplication::processEvents();
    bar.refresh();
    EXPECT_FALSE(bar.item(QStringLiteral("EditCopy"))->isEnabled());
    EXPECT_TRUE(bar.item(QStringLiteral("EditSelectAll"))->isEnabled());
    EXPECT_TRUE(bar.choose(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Cape Henlopen"));
    // A new refresh is needed for Copy to see the selection Select All made.
    bar.refresh();
    EXPECT_TRUE(bar.item(QStringLiteral("EditCopy"))->isEnabled());
    // Delete removes the whole selection, here all of the text.
    EXPECT_TRUE(bar.choose(QStringLiteral("EditClear")));
    EXPECT_TRUE(edit->text().isEmpty());
    w->close();
}

// Escape closes a menu and leaves the keyboard on the window's menu bar: the
// field that had the focus keeps its edit items, and they act on it.
TEST_F(AppRun, StandardEditCommandsKeepTheFieldAfterEscapeClosesAMenu)
{
    start();
    MainMenuBar &bar = MainMenuBar::instance();
    QMainWindow *w = makeFrontWindow();
    auto edit = new QLineEdit(QStringLiteral("Cape Henlopen"));
    w->setCentralWidget(edit);
    edit->setFocus();
    // Selects "Cape", the first four characters, which Cut must later remove.
    edit->setSelection(0, 4);
    QApplication::processEvents();

    QMenu *editMenu = bar.menu(QStringLiteral("EditMenu"));
    ASSERT_TRUE(editMenu && w->menuBar());
    // Opens the Edit menu as a click on the window's bar would.
    w->menuBar()->setActiveAction(editMenu->menuAction());
    ASSERT_TRUE(testsupport::waitFor([&] { return editMenu->isVisible(); })) << "the Edit menu opens" << activeNow();
    QTest::keyClick(editMenu, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitFor([&] { return !editMenu->isVisible(); })) << "Escape closes the Edit menu" << activeNow();
    // ASSERT, because the checks below mean something only while the field has lost the focus.
    ASSERT_NE(QApplication::focusWidget(), edit) << "the menus hold the focus, as after a user's Escape";
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Cape")) << "the field keeps its selection while the bar has the keys";

    bar.refresh();
    for (const char *item : {"EditCut", "EditCopy", "EditPaste", "EditClear"})
        EXPECT_TRUE(bar.item(QString::fromLatin1(item))->isEnabled()) << item;
    EXPECT_TRUE(bar.choose(QStringLiteral("EditCut")));
    // Cut acted on the field that had the focus before the menu opened, although that field no
    // longer has it.
    EXPECT_EQ(edit->text(), QStringLiteral(" Henlopen"));

    // A field of another window is not the front window's.
    QMainWindow *other = makeFrontWindow();
    other->setCentralWidget(new QLabel(QStringLiteral("no field")));
    // The new front window has only a label and its keyboard focus is on its menu bar, so Paste
    // has no field to act on.
    other->menuBar()->setFocus(Qt::MenuBarFocusReason);
    QApplication::processEvents();
    bar.refresh();
    EXPECT_FALSE(bar.item(QStringLiteral("EditPaste"))->isEnabled());
    other->close();
    w->close();
}

TEST_F(AppRun, ShortcutsWorkFromEveryWindow)
{
    start();
    QWidget *main = MainWindow::existing();
    main->activateWindow();
    ASSERT_TRUE(testsupport::waitFor([main] { return main->isActiveWindow(); }))
        << "the main window comes to the front" << activeNow();
    const QWidgetList before = QApplication::topLevelWidgets();
    // Ctrl+P is Station Map's shortcut; the map is found below as the new visible top-level
    // window.
    QTest::keyClick(main, Qt::Key_P, Qt::ControlModifier); // Station Map
    QWidget *map = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w) && w->isVisible() && w->windowType() == Qt::Window)
            map = w;
    ASSERT_NE(map, nullptr);

    // From the map window, which may have no menu bar of its own.
    map->activateWindow();
    ASSERT_TRUE(testsupport::waitFor([map] { return map->isActiveWindow(); })) << "the map comes to the front" << activeNow();
    const int windows = visibleWindows();
    // No item has Ctrl+R: the window count must not change.
    QTest::keyClick(map, Qt::Key_R, Qt::ControlModifier); // no item has Ctrl+R: nothing
    EXPECT_EQ(visibleWindows(), windows);
    prompts.answers.push_back(Prompts::Action);
    // Only the main window handles UNID WIndow; with the map in front the
    // application's handler gets the shortcut.
    MainMenuBar::instance().bindAppHandler(QStringLiteral("EditUNIDWIndow"), [&] {
        Prompts::instance().ask(QStringLiteral("unid"), {}, {}, {}, {});
        return true;
    });
    QTest::keyClick(map, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("unid")});
}

TEST_F(AppRun, QuitClosesEveryWindow)
{
    start();
    MainMenuBar::instance().item(QStringLiteral("FileStationMap"))->trigger();
    EXPECT_GE(visibleWindows(), 2);
    MainMenuBar::instance().item(QStringLiteral("FileQuit"))->trigger();
    // Processes the pending closes before counting, after which no visible windows and no main
    // window remain.
    QApplication::processEvents();
    EXPECT_EQ(visibleWindows(), 0);
    EXPECT_EQ(MainWindow::existing(), nullptr);
}

#include "MenuBarTest.moc"
