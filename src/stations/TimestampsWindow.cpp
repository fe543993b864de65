/*
 * Shows one station's logging times, read through StationLoggingTimes, in a list, and binds copy,
 * close and delete on the shared menu bar. open() builds and shows the window, then init() stores
 * the station, sets the title and fills the list; the constructor alone lists nothing. Each delete
 * hands a shorter list to the library and the rows are then reread with updateList, so they show
 * the library's answer rather than a local edit. The menu bar is refreshed after each fill and on
 * each selection change, so Delete Timestamp is enabled only while a row is selected.
 */
#include "stations/TimestampsWindow.h"

#include "engine/BeaconCore.h"
#include "model/PlainText.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/WindowFlags.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QListWidget>
#include <QMenuBar>

#include <algorithm>

namespace {
// The content area, in points, and the list's place in it.
constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr int kListLeft = 20;
constexpr int kListTop = 14;
// Design margins: 600 - 560 = 40 across and 400 - 331 = 69 down, which layoutControls keeps at any
// size.
constexpr int kListWidth = 560;
constexpr int kListHeight = 331;
} // namespace

TimestampsWindow *TimestampsWindow::open(const AppContext &ctx, int64_t index)
{
    // The window deletes itself when closed, so the returned pointer is valid only while it is
    // open.
    auto w = new TimestampsWindow(ctx);
    w->show();
    w->raise();
    w->activateWindow();
    w->init(index);
    return w;
}

TimestampsWindow::TimestampsWindow(const AppContext &ctx) : QMainWindow(nullptr, kWindowFrame), m_ctx(ctx)
{
    buildLayout();
    createControls();
    addMenuHandlers();
}

// Unregisters this window from the shared menu bar, which holds the handlers bound to it in
// addMenuHandlers.
TimestampsWindow::~TimestampsWindow() { MainMenuBar::instance().forgetWindow(this); }

void TimestampsWindow::buildLayout()
{
    MainMenuBar::instance().installOn(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TimestampsWindow"));
    m_content = new QWidget(this);
    m_content->installEventFilter(this);
    setCentralWidget(m_content);
    setMinimumSize(64, 64);
    // The menu bar's height is added so the central area itself starts at 600 x 400.
    const int barHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    resize(kWidth, kHeight + barHeight);
}

void TimestampsWindow::createControls()
{
    timesList = new QListWidget(m_content);
    timesList->setObjectName(QStringLiteral("timesList"));
    timesList->setSelectionMode(QAbstractItemView::SingleSelection);
    timesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    timesList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    timesList->setGeometry(kListLeft, kListTop, kListWidth, kListHeight);
    // Whether a time can be deleted follows the selection.
    connect(timesList, &QListWidget::itemSelectionChanged, this, [] { MainMenuBar::instance().refresh(); });
    layoutControls();
}

void TimestampsWindow::addMenuHandlers()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindWindowHandler(this, MenuCommand::EditCopyFormattedText, [this] { return onEditCopyFormattedText(); });
    bar.bindWindowHandler(this, MenuCommand::FileClose, [this] { return onFileClose(); });
    bar.bindWindowHandler(this, MenuCommand::EditDeleteTimestamps, [this] { return onEditDeleteTimestamps(); });
    // The enable handler runs on each menu bar refresh and sets Delete Timestamp for this window.
    bar.setWindowEnableHandler(this, [this] { enableMenuItems(); });
}

void TimestampsWindow::init(int64_t index)
{
    m_times.stationNum = index;
    const StationTable *stations = m_ctx.session.stations();
    // Without a table the title stays unset and updateList empties the snapshot.
    if (stations)
        setWindowTitle(PlainText::windowTitle(StationLoggingTimes::title(*stations, index))); // the city as written
    updateList();
}

void TimestampsWindow::updateList()
{
    timesList->clear();
    const StationTable *stations = m_ctx.session.stations();
    // No table: the snapshot is emptied here because reload needs one, and the menu is not
    // refreshed on this path.
    if (!stations) {
        m_times.loggingTimes.clear();
        m_times.numberTimeStamps = 0;
        return;
    }
    // The list widget is already cleared, so if reload raises an error, the widget and the emptied
    // snapshot both show nothing.
    m_times.reload(*stations, m_ctx.core);
    timesList->addItems(m_times.rows());
    MainMenuBar::instance().refresh();
}

bool TimestampsWindow::onEditCopyFormattedText()
{
    QStringList rows;
    // Copies the rows as shown in the list, so the clipboard matches what is on screen.
    for (int i = 0; i < timesList->count(); ++i)
        rows.append(timesList->item(i)->text());
    QApplication::clipboard()->setText(StationLoggingTimes::copyText(rows));
    return true;
}

bool TimestampsWindow::onFileClose()
{
    close();
    return true;
}

bool TimestampsWindow::onEditDeleteTimestamps()
{
    const QList<QListWidgetItem *> selected = timesList->selectedItems();
    if (selected.isEmpty())
        return true;
    // Single selection, so the first selected item is the only one; the list is reread only when a
    // time was actually removed.
    if (m_times.deleteTime(timesList->row(selected.first()), m_ctx.core))
        updateList();
    return true;
}

void TimestampsWindow::enableMenuItems()
{
    if (QAction *item = MainMenuBar::instance().item(MenuCommand::EditDeleteTimestamps)) {
        // The shared menu item is renamed for this window every time its enable handler runs.
        item->setText(QStringLiteral("Delete Timestamp"));
        item->setEnabled(!timesList->selectedItems().isEmpty());
    }
}

bool TimestampsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        layoutControls();
    return QMainWindow::eventFilter(watched, event);
}

void TimestampsWindow::layoutControls()
{
    if (!timesList)
        return;
    // Anchored on all four sides: the margins of the 600 x 400 layout stay.
    const int w = m_content->width();
    const int h = m_content->height();
    // Example: a 700 x 500 area gives a 660 x 431 list at (20, 14).
    timesList->setGeometry(kListLeft, kListTop, std::max(0, w - (kWidth - kListWidth)),
                           std::max(0, h - (kHeight - kListHeight)));
}
