/*
 * Lists the session's unidentified stations in a single window and polls the library for new ones
 * every second. Each tick the collector merges new records into the session list, then updateList
 * sorts that list and rewrites the rows in place. updateList also stores each row's shared record
 * in m_rowTags, so that context clicks and double-clicks can map a row back to its record. A
 * context click toggles that record's hiding in the preferences and repaints the row, and a
 * double-click opens a timestamps window for it. Copy builds its text from the cells as shown.
 */
#include "stations/UnidLoggingsWindow.h"

#include "model/PreferencesRecord.h"
#include "model/Session.h"
#include "stations/UnidTimestampsWindow.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/SingleWindow.h"
#include "ui/UnhandledError.h"
#include "ui/WindowFlags.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Holds the open instance; the destructor forgets it so existing() never returns a deleted window.
SingleWindow<UnidLoggingsWindow> s_unids;
} // namespace

UnidLoggingsWindow *UnidLoggingsWindow::existing() { return s_unids.existing(); }

UnidLoggingsWindow *UnidLoggingsWindow::showWindow(const AppContext &ctx)
{
    return s_unids.show([&ctx] { return new UnidLoggingsWindow(ctx); });
}

UnidLoggingsWindow::UnidLoggingsWindow(const AppContext &ctx) : QMainWindow(nullptr, kWindowFrame), m_ctx(ctx)
{
    setObjectName(QStringLiteral("UnidLoggingsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    createControls();
    addMenuHandlers();
    onOpen();
}

UnidLoggingsWindow::~UnidLoggingsWindow()
{
    MainMenuBar::instance().forgetWindow(this);
    s_unids.forget(this);
}

void UnidLoggingsWindow::buildLayout()
{
    setWindowTitle(QStringLiteral("UNID Stations"));
    resize(600, 400);
    setMinimumSize(64, 64);
    MainMenuBar::instance().installOn(this);
}

void UnidLoggingsWindow::createControls()
{
    // The list fills the window inside a 20-point margin and grows with it.
    auto *central = new QWidget(this);
    setCentralWidget(central);
    unidList = new QTreeWidget(central);
    unidList->setObjectName(QStringLiteral("unidList"));
    unidList->setColumnCount(4);
    unidList->setRootIsDecorated(false);
    unidList->setItemsExpandable(false);
    unidList->setUniformRowHeights(true);
    unidList->setSelectionMode(QAbstractItemView::SingleSelection);
    unidList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    unidList->header()->setSectionResizeMode(QHeaderView::Stretch);
    unidList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(unidList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { unidList_ConstructContextualMenu(p); });
    connect(unidList, &QTreeWidget::itemDoubleClicked, this, [this] { unidList_DoubleClick(); });

    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addWidget(unidList);

    // Parented to the window, so polling ends when the window is deleted; nothing is fetched on
    // opening, so the list stays empty until the first tick a second later.
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(1000);
    connect(refreshTimer, &QTimer::timeout, this, &UnidLoggingsWindow::onRefreshTimer);
    refreshTimer->start();
}

void UnidLoggingsWindow::onOpen()
{
    unidList->setHeaderLabels(
        {QStringLiteral("Count"), QStringLiteral("ID"), QStringLiteral("kHz"), QStringLiteral("Baud")});
    // The list's own sorting stays off because updateList sets the row order.
    unidList->setSortingEnabled(false);
    unidList->header()->setSectionsClickable(false);
}

void UnidLoggingsWindow::addMenuHandlers()
{
    MainMenuBar::instance().bindWindowHandler(this, MenuCommand::EditCopyFormattedText,
                                              [this] { return onEditCopyFormattedText(); });
}

void UnidLoggingsWindow::onRefreshTimer()
{
    // Both steps run inside runGuarded; if getNewUnids throws, updateList is not reached on that
    // tick.
    runGuarded([this] {
        getNewUnids();
        updateList();
    });
}

void UnidLoggingsWindow::getNewUnids()
{
    m_collector.getNewUnids(m_ctx.core, m_ctx.session.unids, m_ctx.prefs.unidsToHide);
}

void UnidLoggingsWindow::updateList()
{
    Unids::UnidList &unids = m_ctx.session.unids;
    const int n = int(unids.size());
    // Rows are added or taken off at the end only, so the selection and the
    // scroll position stay on the same row numbers.
    while (unidList->topLevelItemCount() < n)
        unidList->addTopLevelItem(new QTreeWidgetItem);
    while (unidList->topLevelItemCount() > n)
        delete unidList->takeTopLevelItem(unidList->topLevelItemCount() - 1);

    // Rows are filled in reverse order: unids[0] goes to row n - 1, so with 3 records unids[2]
    // lands on row 0.
    Unids::sortByCount(unids);
    // Rebuilt in step with the rows, so rowTag(row) always returns the record shown on that row.
    m_rowTags.assign(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        const int row = n - 1 - i;
        m_rowTags[size_t(row)] = unids[i];
        QTreeWidgetItem *item = unidList->topLevelItem(row);
        const QStringList cells = Unids::rowTexts(*unids[i]);
        for (int c = 0; c < 4; ++c)
            item->setText(c, cells[c]);
        paintRow(row);
    }
}

void UnidLoggingsWindow::paintRow(int row)
{
    QTreeWidgetItem *item = unidList->topLevelItem(row);
    const auto tag = rowTag(row);
    if (!item || !tag)
        return;
    for (int c = 0; c < 4; ++c) {
        // A hidden record gets hiddenTextColour; otherwise the foreground role is cleared so the
        // view's default colour returns.
        if (tag->hide)
            item->setForeground(c, hiddenTextColour());
        else
            item->setData(c, Qt::ForegroundRole, QVariant());
    }
}

std::shared_ptr<UnidClass> UnidLoggingsWindow::rowTag(int row) const
{
    // Negative or past-the-end rows, such as the -1 that indexOfTopLevelItem gives for an item it
    // does not hold, yield null.
    if (row < 0 || size_t(row) >= m_rowTags.size())
        return nullptr;
    return m_rowTags[size_t(row)];
}

void UnidLoggingsWindow::unidList_ConstructContextualMenu(const QPoint &viewportPoint)
{
    QTreeWidgetItem *item = unidList->itemAt(viewportPoint);
    if (!item)
        return;
    const int row = unidList->indexOfTopLevelItem(item);
    const auto tag = rowTag(row);
    if (!tag)
        return;
    // No menu is shown: the context click itself toggles the record's hiding, with the
    // preferences' hide list passed along.
    Unids::toggleHide(*tag, m_ctx.prefs.unidsToHide);
    paintRow(row);
}

QWidget *UnidLoggingsWindow::unidList_DoubleClick()
{
    const QList<QTreeWidgetItem *> selected = unidList->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const auto tag = rowTag(unidList->indexOfTopLevelItem(selected.first()));
    if (!tag)
        return nullptr;
    // The new window gets the row's shared record, so it shows the same record as the row.
    auto *w = new UnidTimestampsWindow;
    w->init(tag);
    w->show();
    return w;
}

QString UnidLoggingsWindow::formattedText() const
{
    QList<QStringList> rows;
    // Built from the cells as they are shown, in row order.
    for (int r = 0; r < unidList->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = unidList->topLevelItem(r);
        rows.append({item->text(0), item->text(1), item->text(2), item->text(3)});
    }
    return Unids::formattedText(rows);
}

bool UnidLoggingsWindow::onEditCopyFormattedText()
{
    // Nothing is copied when no clipboard is available; the handler returns true either way.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(formattedText());
    return true;
}
