#include "summary/StationSummaryView.h"
#include "model/Epoch.h"

#include "model/DGPSStationsClass.h"
#include "model/SummarySort.h"
#include "summary/StationSummaryModel.h"
#include "summary/SummaryDelegate.h"

#include <QDateTime>
#include <QEvent>
#include <QStyle>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

namespace {

// Fixed widths; 0 marks a hidden column, -1 the two that share the rest.
constexpr int kWidths[SummaryRow::kColumns] = {60, 50, 60, 60, 50, 50, -1, -1, 80, 80, 60, 50, 0, 120, 0};
constexpr int kCityShare = 9;
constexpr int kCountryShare = 5;

} // namespace

StationSummaryView::StationSummaryView(QWidget *parent, std::shared_ptr<StationSummary> summary)
    : QTableView(parent), m_summary(summary ? std::move(summary) : std::make_shared<StationSummary>())
{
    setObjectName(QStringLiteral("summaryList"));
    m_model = new StationSummaryModel(this);
    m_delegate = new SummaryDelegate(*m_summary, this);
    setModel(m_model);
    setItemDelegate(m_delegate);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSortingEnabled(false); // the order is always the summary's own
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView *h = horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setSectionsMovable(false);
    h->setSectionsClickable(true);
    h->setStretchLastSection(false);
    h->setHighlightSections(false);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(int(m_summary->columnToSortBy), Qt::AscendingOrder);
    setColumnHidden(int(SummarySort::Index), true);
    setColumnHidden(int(SummarySort::LastSeconds), true);
    connect(h, &QHeaderView::sectionClicked, this, &StationSummaryView::sortByColumn);

    m_lastWidth = lastHeardWidth();
    layoutColumns();
}

StationSummaryView::~StationSummaryView() = default;

void StationSummaryView::setSources(StationsSource stations, SettingsSource settings)
{
    m_stations = std::move(stations);
    m_settings = std::move(settings);
}

int StationSummaryView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void StationSummaryView::UpdateStationSummary()
{
    const DGPSStationsClass *stations = m_stations ? m_stations() : nullptr;
    if (!stations)
        return;
    const int selected = selectedRow();
    const int scroll = verticalScrollBar()->value();

    m_summary->UpdateStationSummary(*stations, m_settings ? m_settings() : SummarySettings{});
    m_model->update(*m_summary);

    // Selection and scroll position are kept by row number, not by station.
    if (selected >= 0) {
        if (selected < m_model->rowCount()) {
            if (selectedRow() != selected)
                selectRow(selected);
        } else {
            clearSelection();
        }
    }
    if (scroll >= 0)
        verticalScrollBar()->setValue(scroll);
    // Band colours depend on the sort, not only on the texts.
    viewport()->update();
}

void StationSummaryView::sortByColumn(int column)
{
    m_summary->columnSortDirection =
        SummarySort::directionAfterClick(column, m_summary->columnToSortBy, m_summary->columnSortDirection);
    m_summary->columnToSortBy = column;
    horizontalHeader()->setSortIndicator(
        column, m_summary->columnSortDirection == SummarySort::kDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    UpdateStationSummary();
}

bool StationSummaryView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        layoutColumns();
    return QTableView::viewportEvent(event);
}

int StationSummaryView::lastHeardWidth() const
{
    // The short date is the user's locale's: some spell the month out, so
    // the column grows beyond its usual width when the widest text needs it.
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime t(QDate(2028, month, 28), QTime(23, 58, 58), Qt::UTC);
        const double since1904 = double(t.toSecsSinceEpoch()) + double(kSecondsFrom1904To1970);
        widest = std::max(widest, fontMetrics().horizontalAdvance(StationSummary::lastHeardText(since1904)));
    }
    return std::max(kWidths[SummarySort::Last], widest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8);
}

void StationSummaryView::layoutColumns()
{
    int fixed = 0;
    for (int c = 0; c < SummaryRow::kColumns; ++c)
        fixed += c == int(SummarySort::Last) ? m_lastWidth : std::max(0, kWidths[c]);
    const int rest = std::max(0, viewport()->width() - fixed);
    const int city = rest * kCityShare / (kCityShare + kCountryShare);
    for (int c = 0; c < SummaryRow::kColumns; ++c) {
        int w = kWidths[c];
        if (c == int(SummarySort::City))
            w = city;
        else if (c == int(SummarySort::Country))
            w = rest - city;
        else if (c == int(SummarySort::Last))
            w = m_lastWidth;
        if (w > 0)
            setColumnWidth(c, w);
    }
}
