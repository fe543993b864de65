#include "stations/UnidLoggingsWindow.h"

#include "app/AppObject.h"
#include "ui/MainMenuBar.h"
#include "ui/UnhandledError.h"
#include "stations/UnidTimestampsWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
UNIDLoggingsWindow *g_unids = nullptr;
} // namespace

UNIDLoggingsWindow *UNIDLoggingsWindow::instance()
{
    if (!g_unids)
        g_unids = new UNIDLoggingsWindow;
    return g_unids;
}

UNIDLoggingsWindow *UNIDLoggingsWindow::existing() { return g_unids; }

UNIDLoggingsWindow *UNIDLoggingsWindow::showWindow()
{
    UNIDLoggingsWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

UNIDLoggingsWindow::UNIDLoggingsWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("UNIDLoggingsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
    Event_Open();
}

UNIDLoggingsWindow::~UNIDLoggingsWindow()
{
    if (g_unids == this)
        g_unids = nullptr;
}

void UNIDLoggingsWindow::Layout()
{
    setWindowTitle(QStringLiteral("UNID Stations"));
    resize(600, 400);
    setMinimumSize(64, 64);
    MainMenuBar::instance().installOn(this);
}

void UNIDLoggingsWindow::CreateControls()
{
    // The list fills the window inside a 20-point margin and grows with it.
    auto *central = new QWidget(this);
    setCentralWidget(central);
    Listbox1 = new QTreeWidget(central);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setColumnCount(4);
    Listbox1->setRootIsDecorated(false);
    Listbox1->setItemsExpandable(false);
    Listbox1->setUniformRowHeights(true);
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Listbox1->header()->setSectionResizeMode(QHeaderView::Stretch);
    Listbox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Listbox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { Listbox1_ConstructContextualMenu(p); });
    connect(Listbox1, &QTreeWidget::itemDoubleClicked, this, [this] { Listbox1_DoubleClick(); });

    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addWidget(Listbox1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &UNIDLoggingsWindow::Timer1_Action);
    Timer1->start();
}

void UNIDLoggingsWindow::Event_Open()
{
    Listbox1->setHeaderLabels({QStringLiteral("Count"), QStringLiteral("ID"), QStringLiteral("kHz"),
                               QStringLiteral("Baud")});
    Listbox1->setSortingEnabled(false);
    Listbox1->header()->setSectionsClickable(false);
}

void UNIDLoggingsWindow::AddMenuHandlers()
{
    MainMenuBar::instance().bindWindowHandler(this, QStringLiteral("EditCopyFormattedText"),
                                              [this] { return _EditCopyFormattedText_Action(); });
}

void UNIDLoggingsWindow::Timer1_Action()
{
    runGuarded([this] {
        GetNewUnids();
        UpdateList();
    });
}

void UNIDLoggingsWindow::GetNewUnids() { m_collector.GetNewUnids(App().session().unids, App().unidsToHide); }

void UNIDLoggingsWindow::UpdateList()
{
    Unids::UnidList &unids = App().session().unids;
    const int n = int(unids.size());
    // Rows are added or taken off at the end only, so the selection and the
    // scroll position stay on the same row numbers.
    while (Listbox1->topLevelItemCount() < n)
        Listbox1->addTopLevelItem(new QTreeWidgetItem);
    while (Listbox1->topLevelItemCount() > n)
        delete Listbox1->takeTopLevelItem(Listbox1->topLevelItemCount() - 1);

    Unids::sortByCount(unids);
    m_rowTags.assign(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        const int row = n - 1 - i;
        m_rowTags[size_t(row)] = unids[i];
        QTreeWidgetItem *item = Listbox1->topLevelItem(row);
        const QStringList cells = Unids::rowTexts(*unids[i]);
        for (int c = 0; c < 4; ++c)
            item->setText(c, cells[c]);
        paintRow(row);
    }
}

void UNIDLoggingsWindow::paintRow(int row)
{
    QTreeWidgetItem *item = Listbox1->topLevelItem(row);
    const auto tag = rowTag(row);
    if (!item || !tag)
        return;
    for (int c = 0; c < 4; ++c) {
        if (tag->hide)
            item->setForeground(c, hiddenTextColour());
        else
            item->setData(c, Qt::ForegroundRole, QVariant());
    }
}

std::shared_ptr<UnidClass> UNIDLoggingsWindow::rowTag(int row) const
{
    if (row < 0 || size_t(row) >= m_rowTags.size())
        return nullptr;
    return m_rowTags[size_t(row)];
}

void UNIDLoggingsWindow::Listbox1_ConstructContextualMenu(const QPoint &viewportPoint)
{
    QTreeWidgetItem *item = Listbox1->itemAt(viewportPoint);
    if (!item)
        return;
    const int row = Listbox1->indexOfTopLevelItem(item);
    const auto tag = rowTag(row);
    if (!tag)
        return;
    Unids::toggleHide(*tag, App().unidsToHide);
    paintRow(row);
}

QWidget *UNIDLoggingsWindow::Listbox1_DoubleClick()
{
    const QList<QTreeWidgetItem *> selected = Listbox1->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const auto tag = rowTag(Listbox1->indexOfTopLevelItem(selected.first()));
    if (!tag)
        return nullptr;
    auto *w = new WindowUnidTimestamps;
    w->init(tag);
    w->show();
    return w;
}

QString UNIDLoggingsWindow::formattedText() const
{
    QList<QStringList> rows;
    for (int r = 0; r < Listbox1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = Listbox1->topLevelItem(r);
        rows.append({item->text(0), item->text(1), item->text(2), item->text(3)});
    }
    return Unids::formattedText(rows);
}

bool UNIDLoggingsWindow::_EditCopyFormattedText_Action()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(formattedText());
    return true;
}
