#include "stations/StationsOnFrequencyWindow.h"

#include "app/AppObject.h"
#include "ui/MainMenuBar.h"
#include "summary/MainWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

namespace {

StationsOnFrequencyWindow *g_window = nullptr;

StationsOnFrequencyWindow::StationsSource &stationsSource()
{
    static StationsOnFrequencyWindow::StationsSource source;
    return source;
}

const DGPSStationsClass *currentStations()
{
    if (stationsSource())
        return stationsSource()();
    MainWindow *main = MainWindow::existing();
    return main ? main->stations() : nullptr;
}

// Fixed column widths in pixels; City and Country share what is left 9 to 5.
constexpr int kWidths[StationsOnFrequency::kColumns] = {0, 50, 60, 60, 50, 50, -9, -5, 80, 80, 60, 50, 0};

constexpr int kListLeft = 20, kListTop = 14, kListRightMargin = 20, kListBottomMargin = 52;
constexpr int kPopupLeft = 20, kPopupBottomMargin = 20, kPopupWidth = 92, kPopupHeight = 20;

} // namespace

StationsOnFrequencyWindow *StationsOnFrequencyWindow::instance()
{
    if (!g_window)
        g_window = new StationsOnFrequencyWindow;
    return g_window;
}

StationsOnFrequencyWindow *StationsOnFrequencyWindow::existing() { return g_window; }

StationsOnFrequencyWindow *StationsOnFrequencyWindow::showWindow()
{
    StationsOnFrequencyWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void StationsOnFrequencyWindow::setStationsSource(StationsSource source) { stationsSource() = std::move(source); }

StationsOnFrequencyWindow::StationsOnFrequencyWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("StationsOnFrequencyWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    PopupMenu1_Open();
    Event_Open();
}

StationsOnFrequencyWindow::~StationsOnFrequencyWindow()
{
    if (g_window == this)
        g_window = nullptr;
}

void StationsOnFrequencyWindow::Layout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Stations On Frequency"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void StationsOnFrequencyWindow::CreateControls()
{
    m_area = new QWidget(this);
    setCentralWidget(m_area);
    m_area->installEventFilter(this);

    ListboxStationSummary = new QTableWidget(0, StationsOnFrequency::kColumns, m_area);
    ListboxStationSummary->setObjectName(QStringLiteral("ListboxStationSummary"));
    ListboxStationSummary->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListboxStationSummary->setSelectionMode(QAbstractItemView::SingleSelection);
    ListboxStationSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListboxStationSummary->setSortingEnabled(false); // the window orders the rows itself
    ListboxStationSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListboxStationSummary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListboxStationSummary->setShowGrid(false);
    ListboxStationSummary->setWordWrap(false);
    ListboxStationSummary->verticalHeader()->hide();
    QHeaderView *header = ListboxStationSummary->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { ListboxStationSummary_SortColumn(column); });

    ListboxStationSummary->viewport()->installEventFilter(this);

    PopupMenu1 = new QComboBox(m_area);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, [this] { PopupMenu1_Change(); });

    resize(900, 298 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));
    m_area->resize(900, 298);
    layoutControls();
}

void StationsOnFrequencyWindow::PopupMenu1_Open()
{
    // Filled before the opening, which shows the stations of the first choice.
    const QSignalBlocker quiet(PopupMenu1);
    PopupMenu1->clear();
    PopupMenu1->addItems(StationsOnFrequency::frequencyChoices());
    PopupMenu1->setCurrentIndex(0);
}

void StationsOnFrequencyWindow::Event_Open()
{
    const QStringList headings = StationsOnFrequency::headings();
    for (int c = 0; c < StationsOnFrequency::kColumns; ++c) {
        auto *item = new QTableWidgetItem(c < headings.size() ? headings[c] : QString());
        if (c < headings.size())
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ListboxStationSummary->setHorizontalHeaderItem(c, item);
    }
    ListboxStationSummary->setColumnHidden(StationsOnFrequency::Count, true);
    ListboxStationSummary->setColumnHidden(StationsOnFrequency::Index, true);
    UpdateStationSummary();
}

bool StationsOnFrequencyWindow::ListboxStationSummary_SortColumn(int64_t column)
{
    m_content.headingClicked(column);
    QHeaderView *header = ListboxStationSummary->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(int(column), m_content.columnSortDirection == StationsOnFrequency::kDescending
                                              ? Qt::DescendingOrder
                                              : Qt::AscendingOrder);
    UpdateStationSummary();
    return true;
}

void StationsOnFrequencyWindow::PopupMenu1_Change() { UpdateStationSummary(); }

void StationsOnFrequencyWindow::UpdateStationSummary()
{
    double ourLat = 0.0, ourLon = 0.0;
    if (AppObject::exists()) {
        ourLat = App().ourLat;
        ourLon = App().ourLon;
    }
    m_content.UpdateStationSummary(currentStations(),
                                   StationsOnFrequency::frequencyOfChoice(PopupMenu1->currentText()), ourLat,
                                   ourLon);

    const std::vector<StationsOnFrequency::Row> &rows = m_content.rows();
    ListboxStationSummary->clearContents();
    ListboxStationSummary->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < StationsOnFrequency::kColumns; ++c) {
            auto *item = new QTableWidgetItem(rows[std::size_t(r)][std::size_t(c)]);
            if (c < StationsOnFrequency::Index)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ListboxStationSummary->setItem(r, c, item);
        }
    }
    ListboxStationSummary->scrollToTop();
    layoutColumns();
}

bool StationsOnFrequencyWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        layoutControls();
    else if (ListboxStationSummary && watched == ListboxStationSummary->viewport() && event->type() == QEvent::Resize)
        layoutColumns(); // the viewport narrows when the vertical scroll bar appears
    return QMainWindow::eventFilter(watched, event);
}

void StationsOnFrequencyWindow::layoutControls()
{
    if (!m_area || !ListboxStationSummary)
        return;
    // The list follows every edge; the popup stays at the lower left.
    const int w = m_area->width(), h = m_area->height();
    ListboxStationSummary->setGeometry(kListLeft, kListTop, qMax(0, w - kListLeft - kListRightMargin),
                                       qMax(0, h - kListTop - kListBottomMargin));
    PopupMenu1->setGeometry(kPopupLeft, h - kPopupBottomMargin - kPopupHeight, kPopupWidth, kPopupHeight);
    layoutColumns();
}

void StationsOnFrequencyWindow::layoutColumns()
{
    int fixed = 0, shares = 0;
    for (int width : kWidths)
        (width >= 0 ? fixed : shares) += width >= 0 ? width : -width;
    const int available = ListboxStationSummary->viewport()->width();
    const int left = qMax(0, available - fixed);
    int given = 0;
    for (int c = 0; c < StationsOnFrequency::kColumns; ++c) {
        int width = kWidths[c];
        if (width < 0) {
            // The last shared column takes the remainder, so the shares fill the width exactly.
            width = c == StationsOnFrequency::Country ? left - given : left * -width / shares;
            given += width;
        }
        ListboxStationSummary->setColumnWidth(c, width);
    }
}
