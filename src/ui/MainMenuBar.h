// MainMenuBar: the program's one menu bar (File, Edit, Help), shared by every
// window that shows a menu bar.
//
// It owns one QAction per item, found by the item's name (item("FileQuit")),
// and the three menus that hold them; installOn() gives a window its own
// QMenuBar showing those same menus.  Handlers are bound by item name, per
// window or for the application object: choosing an item runs the front
// window's handler when it has one that takes the command, else the
// application's.  Enabling is recomputed by refresh(): an item is enabled
// when the front window or the application has a handler for it (the
// standard editing commands: when the focused text field can carry them
// out), then the front window's and the application's enable handlers adjust
// single items.  Qt has no enabling pass before a shortcut fires, so refresh()
// runs whenever the focus or the active window changes, a handler is bound,
// a menu opens and before a chosen item runs; code whose state an item
// depends on calls refresh() itself.  Shortcuts use Ctrl for every item.
// No item shows a check mark when the bar is built; a handler that wants one
// makes its item checkable and sets it (the bar undoes Qt's own toggle on
// trigger, so only the handler decides).
//
// Created on first use (after the QApplication) and kept for the rest of the
// run.  UI thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

class MainMenuBar : public QObject {
    Q_OBJECT
public:
    enum class Role { Plain, Separator, Quit, Preferences, About, StandardEdit };

    // One entry of the bar as it is built: menu title or item.
    struct ItemSpec {
        const char *menu;     // FileMenu, EditMenu, HelpMenu
        const char *name;     // item name, the key of handlers
        const char *caption;  // "&" marks the access key; "-" a separator
        const char *shortcut; // "Cmd+O" ... or "" (Cmd stands for Ctrl here)
        Role role;
        int index; // member of an indexed set, or -1
    };
    struct MenuSpec {
        const char *name;
        const char *caption;
    };

    // Returns true when it took the command; false passes it on to the
    // application object's handler.
    using Handler = std::function<bool()>;
    using EnableHandler = std::function<void()>;

    static MainMenuBar &instance();
    // "Cmd+O" -> "Ctrl+O"; "" -> "".
    static QString qtShortcut(const char *cmdShortcut);

    QAction *item(const QString &name) const;
    QMenu *menu(const QString &name) const;
    QStringList itemNames(const QString &menuName) const;

    // Gives window a menu bar of its own showing the shared menus.
    QMenuBar *installOn(QMainWindow *window);

    // Binding a name that no item has throws std::invalid_argument: a
    // misspelt command must fail where it is bound, not leave an item dead.
    void bindAppHandler(const QString &name, Handler handler);
    void setAppEnableHandler(EnableHandler handler);
    void clearAppHandlers();
    // Handlers of a window (its top-level widget); forgotten when it is destroyed.
    void bindWindowHandler(QWidget *window, const QString &name, Handler handler);
    void setWindowEnableHandler(QWidget *window, EnableHandler handler);
    // Forgets every handler of `window`.  A window that binds handlers calls
    // this first thing in its destructor: its teardown (children going, a
    // focus change) refreshes the menus, which must not call into a window
    // half destroyed.  QObject::destroyed comes too late for that.
    void forgetWindow(QObject *window);

    // The window in front: the active window, else the one active or shown last.
    QWidget *frontWindow() const;

    // Recomputes every item's enabled state.
    void refresh();
    // What choosing the item does: refresh, then run its handler if enabled.
    // Errors that escape a handler are reported and do not propagate.
    // Returns true when a handler took the command.
    bool choose(const QString &name);

    // What the quit item does: every shown window closes (and stores its
    // settings), and with `hiddenToo` every hidden one as well; then the event
    // loop ends unless a window refused.  Always true.
    // The user's quit (`hiddenToo` false) first asks the quit guard, when one
    // is set: a guard that answers false cancels the quit, and nothing closes.
    bool quitApplication(bool hiddenToo = false);
    // What the user's quit asks before anything closes (the main window: may
    // recordings that wait be left undecoded); an empty function: nothing.
    void setQuitGuard(std::function<bool()> guard) { m_quitGuard = std::move(guard); }
    // What a quit does once it is certain: nothing cancelled it and every
    // window agreed to close, before any of them is destroyed (the
    // application ends its live runs and saves through windows that still
    // exist); an empty function: nothing.
    void setBeforeQuit(std::function<void()> action) { m_beforeQuit = std::move(action); }
    // True while quitApplication() closes the windows: a window that turns
    // its own close into a quit (the main window) lets this one go ahead.
    bool quitting() const { return m_quitting; }

    ~MainMenuBar() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainMenuBar();
    void build();
    void requireItem(const QString &name) const;
    // The text field the standard edit items act on, or nullptr.
    QWidget *focusedTextWidget() const;
    bool runStandardEdit(const QString &name);
    bool standardEditAvailable(const QString &name) const;
    bool windowHandles(QWidget *window, const QString &name) const;

    struct WindowHandlers {
        QHash<QString, Handler> handlers;
        EnableHandler enable;
    };

    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
    QList<QMenu *> m_menuOrder;
    QHash<QString, Handler> m_appHandlers;
    EnableHandler m_appEnable;
    std::map<QObject *, WindowHandlers> m_windows;
    QPointer<QWidget> m_lastActive;
    QPointer<QWidget> m_focusBeforeMenus; // the focus widget before the menus took it
    bool m_refreshing = false;
    bool m_quitting = false;
    std::function<bool()> m_quitGuard;
    std::function<void()> m_beforeQuit;
};
