#include "ui/MainMenuBar.h"

#include "ui/MenuCommands.h"
#include "ui/UnhandledError.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <stdexcept>
#include <vector>

namespace {
using Role = MainMenuBar::Role;

const std::vector<MainMenuBar::MenuSpec> kMenus = {
    {"FileMenu", "&File"},
    {"EditMenu", "&Edit"},
    {"HelpMenu", "Help"},
};

const std::vector<MainMenuBar::ItemSpec> kItems = {
    {"FileMenu", MenuCommand::FileOpenIQFile, "Open I/Q File...", "Cmd+O", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileSetIQFileDirectory, "Set I/Q File DIrectory...", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileMonitorIQFileDirectory, "Monitor I/Q File Directory", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileNetworkInterface, "Network Interface", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileSDRInterface, "SDR Interface", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::EditSeparator10, "-", "", Role::Separator, -1},
    {"FileMenu", MenuCommand::FileOpenAudioFile, "Open Audio File...", "Cmd+D", Role::Plain, -1},
    {"FileMenu", MenuCommand::EditAudioInputDecoding, "Audio Input Decoding", "Cmd+N", Role::Plain, -1},
    {"FileMenu", MenuCommand::EditSeparator11, "-", "", Role::Separator, -1},
    {"FileMenu", MenuCommand::FileSaveDecodes, "Save Decodes...", "Cmd+S", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileSaveTabDelimited, "Save Tab Delimited...", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileExportToRnaReuRwwFile, "Export to RNA/REU/RWW File...", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileLoadDecodes, "Load Decodes...", "Cmd+E", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileStationMap, "Station Map", "Cmd+P", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileStationsOnAFrequency, "Stations On A Frequency...", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::EditSeparator12, "-", "", Role::Separator, -1},
    {"FileMenu", MenuCommand::FileCountDecodesInDirectory, "Count Decodes In Directory", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileCorrelateFromDecodes, "Correlate From Decodes", "", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileClose, "Close", "Cmd+W", Role::Plain, -1},
    {"FileMenu", MenuCommand::FileQuit, "&Quit", "Cmd+Q", Role::Quit, -1},

    {"EditMenu", MenuCommand::EditUndo, "&Undo", "Cmd+Z", Role::StandardEdit, -1},
    {"EditMenu", MenuCommand::EditSeparator1, "-", "", Role::Separator, -1},
    {"EditMenu", MenuCommand::EditCut, "Cu&t", "Cmd+X", Role::StandardEdit, -1},
    {"EditMenu", MenuCommand::EditCopy, "&Copy", "Cmd+C", Role::StandardEdit, -1},
    {"EditMenu", MenuCommand::EditPaste, "&Paste", "Cmd+V", Role::StandardEdit, -1},
    {"EditMenu", MenuCommand::EditClear, "&Delete", "", Role::StandardEdit, -1},
    {"EditMenu", MenuCommand::EditZoomIn, "Zoom In", "Cmd++", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditZoomOut, "Zoom Out", "Cmd+-", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditSeparator2, "-", "", Role::Separator, -1},
    {"EditMenu", MenuCommand::EditSelectAll, "Select &All", "Cmd+A", Role::StandardEdit, -1},
    {"EditMenu", MenuCommand::EditStopProcessingFile, "Stop Processing File", "Cmd+.", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditStopProcessingAllFiles, "Stop Procesing All Files", "", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditCopyFormattedText, "Copy Formatted Text", "Cmd+T", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditRnaReuRwwToClipboard, "RNA/REU/RWW To Clipboard", "", Role::Plain, 0},
    {"EditMenu", MenuCommand::EditPreferences, "Preferences", "", Role::Preferences, -1},
    {"EditMenu", MenuCommand::EditCreateGraph, "Graphing Window", "Cmd+G", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditUnidWindow, "UNID WIndow", "Cmd+U", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditStationsToIgnore, "Stations To Ignore", "", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditAboutMerivaneDGPS, "About Merivane DGPS...", "", Role::About, -1},
    {"EditMenu", MenuCommand::UntitledSeparator, "-", "", Role::Separator, -1},
    {"EditMenu", MenuCommand::EditClearCounts, "Clear All Counts", "Cmd+L", Role::Plain, -1},
    {"EditMenu", MenuCommand::EditDeleteTimestamps, "Delete Timestamps", "Cmd+M", Role::Plain, -1},

    {"HelpMenu", MenuCommand::HelpShowHelp, "Show Help", "", Role::Plain, -1},
};

MainMenuBar *g_instance = nullptr;

// The menus take the keyboard focus while the user goes through them (and a
// window's bar keeps it after Escape closes a menu).
bool isMenu(const QWidget *w) { return qobject_cast<const QMenu *>(w) || qobject_cast<const QMenuBar *>(w); }

// The widgets the standard edit items act on.
bool isTextField(const QObject *o)
{
    return qobject_cast<const QLineEdit *>(o) || qobject_cast<const QTextEdit *>(o)
        || qobject_cast<const QPlainTextEdit *>(o);
}

} // namespace

MainMenuBar &MainMenuBar::instance()
{
    if (!g_instance) {
        g_instance = new MainMenuBar;
        g_instance->setParent(QCoreApplication::instance()); // lives as long as the application
    }
    return *g_instance;
}

QString MainMenuBar::qtShortcut(const char *cmdShortcut)
{
    QString s = QString::fromLatin1(cmdShortcut);
    if (s.startsWith(QLatin1String("Cmd+")))
        s.replace(0, 3, QStringLiteral("Ctrl"));
    return s;
}

MainMenuBar::MainMenuBar()
{
    build();
    // Without a window manager (or before one answers) nothing is active: the
    // window shown last counts as the one in front.
    QCoreApplication::instance()->installEventFilter(this);
    if (auto app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && !isMenu(now))
                m_focusBeforeMenus = now;
            if (QWidget *w = QApplication::activeWindow())
                m_lastActive = w;
            refresh();
        });
        connect(app, &QGuiApplication::focusWindowChanged, this, [this] {
            if (QWidget *w = QApplication::activeWindow())
                m_lastActive = w;
            refresh();
        });
    }
}

MainMenuBar::~MainMenuBar()
{
    // The menus have no parent (each window's bar only shows them).
    qDeleteAll(m_menuOrder);
    if (g_instance == this)
        g_instance = nullptr;
}

void MainMenuBar::build()
{
    for (const MenuSpec &spec : kMenus) {
        auto menu = new QMenu(QString::fromUtf8(spec.caption));
        menu->setObjectName(QString::fromLatin1(spec.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(spec.name));
        connect(menu, &QMenu::aboutToShow, this, &MainMenuBar::refresh);
        m_menus.insert(menu->objectName(), menu);
        m_menuOrder << menu;
    }
    for (const ItemSpec &spec : kItems) {
        const QString name = QString::fromLatin1(spec.name);
        QMenu *menu = m_menus.value(QString::fromLatin1(spec.menu));
        auto action = new QAction(QString::fromUtf8(spec.caption), this);
        action->setObjectName(name);
        switch (spec.role) {
        case Role::Separator:
            // Styles draw a separator's text as a label: the caption "-" only names it.
            action->setText(QString());
            action->setSeparator(true);
            break;
        case Role::Quit: action->setMenuRole(QAction::QuitRole); break;
        case Role::Preferences: action->setMenuRole(QAction::PreferencesRole); break;
        case Role::About: action->setMenuRole(QAction::AboutRole); break;
        default: action->setMenuRole(QAction::NoRole);
        }
        if (spec.role != Role::Separator) {
            action->setShortcut(QKeySequence(qtShortcut(spec.shortcut)));
            // One bar for the whole program: its shortcuts work in every window.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        if (spec.index >= 0)
            action->setProperty("index", spec.index);
        connect(action, &QAction::triggered, this, [this, action, name] {
            if (action->isCheckable()) { // Qt toggles it; the handler decides
                const QSignalBlocker block(action);
                action->setChecked(!action->isChecked());
            }
            choose(name);
        });
        menu->addAction(action);
        m_items.insert(name, action);
    }
}

bool MainMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    // A menu bar that takes the keys (Alt, or Escape out of one of its menus)
    // takes the focus with its own reason, and Qt's text fields drop their
    // selection on any focus-out but a popup's.  The user has only gone to
    // the menus, as with a click on a title: the field keeps its selection,
    // so that Cut, Copy and Delete still have something to act on.  The
    // field gets the same focus-out with the popup's reason instead.
    if (event->type() == QEvent::FocusOut && isTextField(watched)
        && static_cast<QFocusEvent *>(event)->reason() == Qt::MenuBarFocusReason) {
        QFocusEvent asPopup(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(watched, &asPopup);
        return true;
    }
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto w = static_cast<QWidget *>(watched);
        if (w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) {
            m_lastActive = w;
            refresh();
        }
    }
    return QObject::eventFilter(watched, event);
}

QAction *MainMenuBar::item(const QString &name) const { return m_items.value(name); }
QMenu *MainMenuBar::menu(const QString &name) const { return m_menus.value(name); }

QStringList MainMenuBar::itemNames(const QString &menuName) const
{
    QStringList names;
    if (QMenu *m = menu(menuName))
        for (QAction *a : m->actions())
            names << a->objectName();
    return names;
}

QMenuBar *MainMenuBar::installOn(QMainWindow *window)
{
    auto bar = new QMenuBar(window);
    for (QMenu *m : std::as_const(m_menuOrder))
        bar->addMenu(m);
    window->setMenuBar(bar);
    // Shortcuts of ApplicationShortcut context need the action on some widget
    // of a window; the bar's menus are that widget.
    return bar;
}

void MainMenuBar::requireItem(const QString &name) const
{
    if (!m_items.contains(name))
        throw std::invalid_argument("no menu item is named \"" + name.toStdString() + '"');
}

void MainMenuBar::bindAppHandler(const QString &name, Handler handler)
{
    requireItem(name);
    m_appHandlers.insert(name, std::move(handler));
    refresh();
}

void MainMenuBar::setAppEnableHandler(EnableHandler handler)
{
    m_appEnable = std::move(handler);
    refresh();
}

void MainMenuBar::clearAppHandlers()
{
    m_appHandlers.clear();
    m_appEnable = nullptr;
}

void MainMenuBar::bindWindowHandler(QWidget *window, const QString &name, Handler handler)
{
    requireItem(name);
    QWidget *top = window->window();
    auto it = m_windows.find(top);
    if (it == m_windows.end()) {
        it = m_windows.emplace(top, WindowHandlers()).first;
        connect(top, &QObject::destroyed, this, &MainMenuBar::forgetWindow);
    }
    it->second.handlers.insert(name, std::move(handler));
    refresh();
}

void MainMenuBar::setWindowEnableHandler(QWidget *window, EnableHandler handler)
{
    QWidget *top = window->window();
    auto it = m_windows.find(top);
    if (it == m_windows.end()) {
        it = m_windows.emplace(top, WindowHandlers()).first;
        connect(top, &QObject::destroyed, this, &MainMenuBar::forgetWindow);
    }
    it->second.enable = std::move(handler);
    refresh();
}

void MainMenuBar::forgetWindow(QObject *window) { m_windows.erase(window); }

QWidget *MainMenuBar::frontWindow() const
{
    if (QWidget *w = QApplication::activeWindow())
        return w;
    if (m_lastActive && m_lastActive->isVisible())
        return m_lastActive;
    return nullptr;
}

bool MainMenuBar::windowHandles(QWidget *window, const QString &name) const
{
    if (!window)
        return false;
    auto it = m_windows.find(window);
    return it != m_windows.end() && it->second.handlers.contains(name);
}

bool MainMenuBar::standardEditAvailable(const QString &name) const
{
    QWidget *w = focusedTextWidget();
    if (!w)
        return false;
    bool readOnly = false, hasSelection = false, canUndo = false;
    if (auto e = qobject_cast<QLineEdit *>(w)) {
        readOnly = e->isReadOnly();
        hasSelection = e->hasSelectedText();
        canUndo = e->isUndoAvailable();
    } else if (auto e = qobject_cast<QTextEdit *>(w)) {
        readOnly = e->isReadOnly();
        hasSelection = e->textCursor().hasSelection();
        canUndo = e->document()->isUndoAvailable();
    } else if (auto e = qobject_cast<QPlainTextEdit *>(w)) {
        readOnly = e->isReadOnly();
        hasSelection = e->textCursor().hasSelection();
        canUndo = e->document()->isUndoAvailable();
    }
    if (name == QLatin1String("EditUndo"))
        return canUndo && !readOnly;
    if (name == QLatin1String("EditCut") || name == QLatin1String("EditClear"))
        return hasSelection && !readOnly;
    if (name == QLatin1String("EditCopy"))
        return hasSelection;
    if (name == QLatin1String("EditPaste"))
        return !readOnly;
    return true; // EditSelectAll
}

QWidget *MainMenuBar::focusedTextWidget() const
{
    QWidget *w = QApplication::focusWidget();
    // While the menus have the focus, the edit items still act on the field
    // of the front window that had it before them.
    if (isMenu(w) && m_focusBeforeMenus && m_focusBeforeMenus->window() == frontWindow())
        w = m_focusBeforeMenus;
    return isTextField(w) ? w : nullptr;
}

bool MainMenuBar::runStandardEdit(const QString &name)
{
    QWidget *w = focusedTextWidget();
    if (!w)
        return false;
    const char *slot = nullptr;
    if (name == QLatin1String("EditUndo"))
        slot = "undo";
    else if (name == QLatin1String("EditCut"))
        slot = "cut";
    else if (name == QLatin1String("EditCopy"))
        slot = "copy";
    else if (name == QLatin1String("EditPaste"))
        slot = "paste";
    else if (name == QLatin1String("EditSelectAll"))
        slot = "selectAll";
    if (slot)
        return QMetaObject::invokeMethod(w, slot);
    // Delete: remove the selection.
    if (auto e = qobject_cast<QLineEdit *>(w))
        e->del();
    else if (auto e = qobject_cast<QTextEdit *>(w))
        e->textCursor().removeSelectedText();
    else if (auto e = qobject_cast<QPlainTextEdit *>(w))
        e->textCursor().removeSelectedText();
    return true;
}

void MainMenuBar::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    QWidget *front = frontWindow();
    for (const ItemSpec &spec : kItems) {
        QAction *a = m_items.value(QString::fromLatin1(spec.name));
        bool enabled = false;
        switch (spec.role) {
        case Role::Separator: continue;
        case Role::Quit: enabled = true; break;
        case Role::StandardEdit:
            enabled = windowHandles(front, a->objectName()) || standardEditAvailable(a->objectName());
            break;
        default: enabled = windowHandles(front, a->objectName()) || m_appHandlers.contains(a->objectName());
        }
        a->setEnabled(enabled);
    }
    // The window's own adjustments first, the application's last, so what the
    // application decides for its items holds whichever window is in front.
    if (front) {
        auto it = m_windows.find(front);
        if (it != m_windows.end() && it->second.enable)
            runGuarded(it->second.enable);
    }
    if (m_appEnable)
        runGuarded(m_appEnable);
    m_refreshing = false;
}

bool MainMenuBar::quitApplication(bool hiddenToo)
{
    // The platform's quit: every window closes (and stores its settings); the
    // loop ends unless one refused to close.
    if (!hiddenToo && !m_quitting && m_quitGuard && !m_quitGuard())
        return true; // the user kept the program: nothing closes
    const bool nested = m_quitting;
    m_quitting = true;
    // The windows are asked first: one that refuses keeps the program, and
    // then nothing may have been ended behind the user's back.  A closed
    // window is destroyed only later (deferred), so what runs before the
    // quit still finds every window object.
    QApplication::closeAllWindows();
    if (hiddenToo)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)
                w->close();
    bool refused = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            refused = true;
    if (!refused) {
        if (m_beforeQuit)
            runGuarded(m_beforeQuit);
        QCoreApplication::quit();
    }
    m_quitting = nested;
    return true;
}

bool MainMenuBar::choose(const QString &name)
{
    QAction *a = item(name);
    if (!a || a->isSeparator())
        return false;
    refresh();
    if (!a->isEnabled())
        return false;

    bool handled = false;
    runGuarded([&] {
        QWidget *front = frontWindow();
        if (front) {
            auto it = m_windows.find(front);
            if (it != m_windows.end()) {
                // A copy: the handler may rebind handlers or close its window.
                const Handler h = it->second.handlers.value(name);
                if (h && h()) {
                    handled = true;
                    return;
                }
            }
        }
        const Handler h = m_appHandlers.value(name);
        if (h && h()) {
            handled = true;
            return;
        }
        if (a->menuRole() == QAction::QuitRole) {
            handled = quitApplication();
            return;
        }
        for (const ItemSpec &spec : kItems)
            if (spec.role == Role::StandardEdit && name == QLatin1String(spec.name)) {
                handled = runStandardEdit(name);
                return;
            }
    });
    return handled;
}
