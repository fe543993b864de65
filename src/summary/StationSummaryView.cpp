/*
 * Shows the station summary as a single-selection table that rebuilds itself once a second after
 * startRefresh, and again on each header click. Each refresh runs through the shared
 * StationSummary, then the model, then a recount of the widths the City and Country texts need.
 * Columns are laid out again only when those needs change or the viewport resizes: the other
 * columns keep fixed widths and City and Country split the rest through shareRest.
 */
#include "summary/StationSummaryView.h"
#include "model/Epoch.h"

#include "model/StationTable.h"
#include "model/SummarySort.h"
#include "summary/StationSummaryModel.h"
#include "summary/SummaryDelegate.h"

#include <QDateTime>
#include <QEvent>
#include <QHelpEvent>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

// Fixed widths; 0 marks a hidden column, -1 the two that share the rest.
constexpr int listWidth(int column) { return kSummaryColumns[column].listWidth; }
// Weights of the 9 : 5 split of the leftover width between City and Country in shareRest.
constexpr int kCityShare = 9;
constexpr int kCountryShare = 5;
constexpr int kCity = int(SummarySort::City);
constexpr int kCountry = int(SummarySort::Country);

} // namespace

// An empty summary pointer is replaced by a new summary, so m_summary is never null. It is set in
// the initialiser list because the delegate below keeps a reference to the object it points at.
StationSummaryView::StationSummaryView(QWidget *parent, std::shared_ptr<StationSummary> summary)
    : QTableView(parent), m_summary(summary ? std::move(summary) : std::make_shared<StationSummary>())
{
    setObjectName(QStringLiteral("summaryList"));
    m_model = new StationSummaryModel(this);
    m_delegate = new SummaryDelegate(*m_summary, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("summaryRefreshTimer"));
    m_refreshTimer->setInterval(1000);
    connect(m_refreshTimer, &QTimer::timeout, this, &StationSummaryView::updateStationSummary);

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

void StationSummaryView::updateStationSummary()
{
    // With no source, or a source that yields null, the list stays as it was.
    const StationTable *stations = m_stations ? m_stations() : nullptr;
    if (!stations)
        return;
    // Both are read before the model update, which may add or remove rows and so move them.
    const int selected = selectedRow();
    const int scroll = verticalScrollBar()->value();

    m_summary->updateStationSummary(*stations, m_settings ? m_settings() : SummarySettings{});
    m_model->update(*m_summary);
    // The needs vectors are sorted, so a refresh that only reorders rows compares equal and leaves
    // the columns alone.
    if (auto needs = contentNeeds(); needs != m_needs) {
        m_needs = std::move(needs);
        layoutColumns();
    }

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

void StationSummaryView::startRefresh() { m_refreshTimer->start(); }

void StationSummaryView::sortByColumn(int column)
{
    // The new direction is worked out from the previous sort column and direction, so it must come
    // before columnToSortBy is overwritten.
    m_summary->columnSortDirection =
        SummarySort::directionAfterClick(column, m_summary->columnToSortBy, m_summary->columnSortDirection);
    m_summary->columnToSortBy = column;
    horizontalHeader()->setSortIndicator(
        column, m_summary->columnSortDirection == SummarySort::kDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    updateStationSummary();
}

bool StationSummaryView::viewportEvent(QEvent *event)
{
    // A resize, including the narrowing when the vertical scroll bar appears, lays out the columns
    // again and still goes on to the base class.
    if (event->type() == QEvent::Resize)
        layoutColumns();
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString whole = cutText(indexAt(help->pos()));
        if (whole.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), whole, viewport());
        // Tooltips are handled here in full: the whole text shows when its cell cuts it, otherwise
        // any shown tooltip is hidden.
        return true;
    }
    return QTableView::viewportEvent(event);
}

// Example: a text 60 pixels wide with a focus-frame margin of 1 needs 60 + 2 × (1 + 1) + 1 = 65
// pixels.
int StationSummaryView::textNeed(const QString &text) const
{
    // The item view keeps the focus-frame margin and one pixel clear on either side of a text.
    return fontMetrics().horizontalAdvance(text)
           + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
}

std::pair<std::vector<int>, std::vector<int>> StationSummaryView::contentNeeds() const
{
    std::pair<std::vector<int>, std::vector<int>> needs;
    needs.first.push_back(textNeed(m_model->headerData(kCity, Qt::Horizontal).toString()));
    needs.second.push_back(textNeed(m_model->headerData(kCountry, Qt::Horizontal).toString()));
    for (int r = 0; r < m_model->rowCount(); ++r) {
        needs.first.push_back(textNeed(m_model->index(r, kCity).data().toString()));
        needs.second.push_back(textNeed(m_model->index(r, kCountry).data().toString()));
    }
    std::sort(needs.first.begin(), needs.first.end());
    std::sort(needs.second.begin(), needs.second.end());
    return needs;
}

QString StationSummaryView::cutText(const QModelIndex &index) const
{
    // Only City and Country cells are checked; any other index, or an invalid one, gives an empty
    // string and so no tooltip.
    if (!index.isValid() || (index.column() != kCity && index.column() != kCountry))
        return QString();
    const QString text = index.data().toString();
    return textNeed(text) > columnWidth(index.column()) ? text : QString();
}

std::pair<int, int> StationSummaryView::shareRest(int rest, std::vector<int> cityNeeds, std::vector<int> countryNeeds)
{
    rest = std::max(0, rest);
    const int total = kCityShare + kCountryShare;
    const int share = rest * kCityShare / total;
    std::sort(cityNeeds.begin(), cityNeeds.end());
    std::sort(countryNeeds.begin(), countryNeeds.end());
    const int cityWidest = cityNeeds.empty() ? 0 : cityNeeds.back();
    const int countryWidest = countryNeeds.empty() ? 0 : countryNeeds.back();
    // Example of the fitting case: rest 280 with widest texts of 100 and 60 leaves 120 over, so
    // City gets 100 + 120 × 9 / 14 = 177 and Country 103.
    if (cityWidest + countryWidest <= rest) {
        const int city = cityWidest + (rest - cityWidest - countryWidest) * kCityShare / total;
        return {city, rest - city};
    }
    // Not all fit: a column whose widest text needs less than its 9 : 5
    // share gives the spare room to the other, and neither is cut more than
    // that share would cut it.
    const int city = std::min(cityWidest, std::max(share, rest - countryWidest));
    return {city, rest - city};
}

int StationSummaryView::lastHeardWidth() const
{
    // The short date is the user's locale's: some spell the month out, so
    // the column grows beyond its usual width when the widest text needs it.
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime t(QDate(2028, month, 28), QTime(23, 58, 58), Qt::UTC);
        // lastHeardText takes seconds counted from 1904, so the Unix seconds are shifted by
        // kSecondsFrom1904To1970.
        const double since1904 = double(t.toSecsSinceEpoch()) + double(kSecondsFrom1904To1970);
        widest = std::max(widest, fontMetrics().horizontalAdvance(StationSummary::lastHeardText(since1904)));
    }
    // The column never drops below its listed width; a wider text gets its width plus the focus
    // margins and eight pixels.
    return std::max(listWidth(SummarySort::Last), widest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8);
}

void StationSummaryView::layoutColumns()
{
    int fixed = 0;
    // Hidden columns (0) and the two shared ones (-1) add nothing here, while Last Heard counts
    // with its measured width.
    for (int c = 0; c < SummaryRow::kColumns; ++c)
        fixed += c == int(SummarySort::Last) ? m_lastWidth : std::max(0, listWidth(c));
    const int rest = std::max(0, viewport()->width() - fixed);
    const auto [city, country] = shareRest(rest, m_needs.first, m_needs.second);
    for (int c = 0; c < SummaryRow::kColumns; ++c) {
        int w = listWidth(c);
        if (c == kCity)
            w = city;
        else if (c == kCountry)
            w = country;
        else if (c == int(SummarySort::Last))
            w = m_lastWidth;
        // Widths of 0 or less are not applied, which leaves hidden columns, and a shared column
        // given no room, at their previous widths.
        if (w > 0)
            setColumnWidth(c, w);
    }
}
