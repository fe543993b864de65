/*
 * Shows the StationsOnFrequency content in a table above a frequency popup, as a single window
 * held by s_window. Construction installs the menu bar and builds the controls, fills the popup
 * with its signals blocked, then onOpen sets the headings and makes the first rebuild. Every
 * rebuild, whether from a popup change or a heading click, asks StationsOnFrequency for new rows,
 * recreates every cell and sets the column widths again. Layout is manual: event filters on the
 * central area and on the list's viewport react to resizes, placing the list and popup by fixed
 * margins and sharing the leftover width between City and Country. The station table comes from a
 * replaceable source and otherwise from the session.
 */
#include "stations/StationsOnFrequencyWindow.h"

#include "model/PreferencesRecord.h"
#include "model/Session.h"
#include "ui/MainMenuBar.h"
#include "ui/SingleWindow.h"
#include "ui/WindowFlags.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// Holds the open instance; the destructor calls forget so existing() never returns a deleted
// window.
SingleWindow<StationsOnFrequencyWindow> s_window;

StationsOnFrequencyWindow::StationsSource &stationsSource()
{
    // A function-local static, so one source is shared by all windows and can be set before any
    // exists; while it is empty the session's table is used.
    static StationsOnFrequencyWindow::StationsSource source;
    return source;
}

// Fixed column widths in pixels; City and Country share what is left 9 to 5.
constexpr int kWidths[StationsOnFrequency::kColumns] = {0, 50, 60, 60, 50, 50, -9, -5, 80, 80, 60, 50, 0};

// Pixel margins: the list keeps 20 at the left and right, 14 at the top and 52 at the bottom, and
// the 20-high popup ends 20 above the bottom edge, leaving a 12-pixel gap under the list.
constexpr int kListLeft = 20, kListTop = 14, kListRightMargin = 20, kListBottomMargin = 52;
constexpr int kPopupLeft = 20, kPopupBottomMargin = 20, kPopupWidth = 92, kPopupHeight = 20;

} // namespace

StationsOnFrequencyWindow *StationsOnFrequencyWindow::existing() { return s_window.existing(); }

StationsOnFrequencyWindow *StationsOnFrequencyWindow::showWindow(const AppContext &ctx)
{
    return s_window.show([&ctx] { return new StationsOnFrequencyWindow(ctx); });
}

void StationsOnFrequencyWindow::setStationsSource(StationsSource source) { stationsSource() = std::move(source); }

const StationTable *StationsOnFrequencyWindow::currentStations() const
{
    // An installed source wins even when it returns null; only an empty function falls through to
    // the session's table, which may itself be null.
    if (stationsSource())
        return stationsSource()();
    return m_ctx.session.stations();
}

StationsOnFrequencyWindow::StationsOnFrequencyWindow(const AppContext &ctx)
    : QMainWindow(nullptr, kWindowFrame), m_ctx(ctx)
{
    setObjectName(QStringLiteral("StationsOnFrequencyWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Order matters: the popup must exist before it is filled, and it must hold its first choice
    // before onOpen's rebuild reads its text.
    buildLayout();
    createControls();
    frequencyPopup_Open();
    onOpen();
}

StationsOnFrequencyWindow::~StationsOnFrequencyWindow() { s_window.forget(this); }

void StationsOnFrequencyWindow::buildLayout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Stations On Frequency"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void StationsOnFrequencyWindow::createControls()
{
    m_area = new QWidget(this);
    setCentralWidget(m_area);
    m_area->installEventFilter(this);

    // 13 columns, one per Row entry; onOpen hides Count and Index afterwards.
    stationsList = new QTableWidget(0, StationsOnFrequency::kColumns, m_area);
    stationsList->setObjectName(QStringLiteral("stationsList"));
    stationsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    stationsList->setSelectionMode(QAbstractItemView::SingleSelection);
    stationsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stationsList->setSortingEnabled(false); // the window orders the rows itself
    stationsList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stationsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stationsList->setShowGrid(false);
    stationsList->setWordWrap(false);
    stationsList->verticalHeader()->hide();
    QHeaderView *header = stationsList->horizontalHeader();
    // Fixed sections: widths change only through layoutColumns, never by dragging.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    // A heading click stores the new sort in the content and rebuilds the whole list.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { stationsList_SortColumn(column); });

    // Viewport resizes let layoutColumns share the width again whenever the visible width changes.
    stationsList->viewport()->installEventFilter(this);

    frequencyPopup = new QComboBox(m_area);
    frequencyPopup->setObjectName(QStringLiteral("frequencyPopup"));
    // Connected before frequencyPopup_Open, which blocks signals so that filling the popup does
    // not start a rebuild before the headings exist.
    connect(frequencyPopup, &QComboBox::currentIndexChanged, this, [this] { frequencyPopup_Change(); });

    // The menu bar's height is added so the content area itself gets 900 x 298.
    resize(900, 298 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));
    m_area->resize(900, 298);
    layoutControls();
}

void StationsOnFrequencyWindow::frequencyPopup_Open()
{
    // Filled before the opening, which shows the stations of the first choice.
    const QSignalBlocker quiet(frequencyPopup);
    frequencyPopup->clear();
    frequencyPopup->addItems(StationsOnFrequency::frequencyChoices());
    // Choice 0 is "285", so a new window first lists the stations stored at 285 kHz.
    frequencyPopup->setCurrentIndex(0);
}

void StationsOnFrequencyWindow::onOpen()
{
    const QStringList headings = StationsOnFrequency::headings();
    for (int c = 0; c < StationsOnFrequency::kColumns; ++c) {
        // headings() has 12 texts, so column 12 gets an empty, unaligned heading.
        auto *item = new QTableWidgetItem(c < headings.size() ? headings[c] : QString());
        if (c < headings.size())
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        stationsList->setHorizontalHeaderItem(c, item);
    }
    // Both columns stay in every row but are never seen; their kWidths entries are also 0.
    stationsList->setColumnHidden(SummarySort::Count, true);
    stationsList->setColumnHidden(SummarySort::Index, true);
    updateStationSummary();
}

bool StationsOnFrequencyWindow::stationsList_SortColumn(int64_t column)
{
    m_content.headingClicked(column);
    QHeaderView *header = stationsList->horizontalHeader();
    // The arrow appears only from the first click on; before it the rows follow columnToSortBy's
    // starting value with no arrow shown.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(int(column), m_content.columnSortDirection == StationsOnFrequency::kDescending
                                              ? Qt::DescendingOrder
                                              : Qt::AscendingOrder);
    updateStationSummary();
    return true;
}

void StationsOnFrequencyWindow::frequencyPopup_Change() { updateStationSummary(); }

void StationsOnFrequencyWindow::updateStationSummary()
{
    // The table and the popup's frequency are read afresh on every rebuild.
    m_content.updateStationSummary(currentStations(),
                                   StationsOnFrequency::frequencyOfChoice(frequencyPopup->currentText()),
                                   m_ctx.prefs.ourLat, m_ctx.prefs.ourLon);

    const std::vector<StationsOnFrequency::Row> &rows = m_content.rows();
    // clearContents deletes the old items, and with them the selection, but keeps the heading
    // items set in onOpen.
    stationsList->clearContents();
    stationsList->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < StationsOnFrequency::kColumns; ++c) {
            auto *item = new QTableWidgetItem(rows[std::size_t(r)][std::size_t(c)]);
            // Columns before Index are right-aligned; Index keeps the default alignment.
            if (c < SummarySort::Index)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            stationsList->setItem(r, c, item);
        }
    }
    stationsList->scrollToTop();
    layoutColumns();
}

bool StationsOnFrequencyWindow::eventFilter(QObject *watched, QEvent *event)
{
    // An area resize moves the list and the popup; a viewport resize only sets the column widths
    // again.
    if (watched == m_area && event->type() == QEvent::Resize)
        layoutControls();
    else if (stationsList && watched == stationsList->viewport() && event->type() == QEvent::Resize)
        layoutColumns(); // the viewport narrows when the vertical scroll bar appears
    return QMainWindow::eventFilter(watched, event);
}

void StationsOnFrequencyWindow::layoutControls()
{
    // Resizes can arrive before createControls has made both widgets.
    if (!m_area || !stationsList)
        return;
    // The list follows every edge; the popup stays at the lower left.
    const int w = m_area->width(), h = m_area->height();
    // Example: a 900 x 298 area gives an 860 x 232 list at (20, 14) and puts the popup at (20,
    // 258).
    stationsList->setGeometry(kListLeft, kListTop, qMax(0, w - kListLeft - kListRightMargin),
                              qMax(0, h - kListTop - kListBottomMargin));
    frequencyPopup->setGeometry(kPopupLeft, h - kPopupBottomMargin - kPopupHeight, kPopupWidth, kPopupHeight);
    layoutColumns();
}

void StationsOnFrequencyWindow::layoutColumns()
{
    int fixed = 0, shares = 0;
    // Positive entries are fixed widths, negative ones shares: fixed = 540 pixels, shares = 9 + 5
    // = 14.
    for (int width : kWidths)
        (width >= 0 ? fixed : shares) += width >= 0 ? width : -width;
    const int available = stationsList->viewport()->width();
    // Clamped at 0, so a viewport narrower than 540 gives City and Country no width rather than a
    // negative one.
    const int left = qMax(0, available - fixed);
    int given = 0;
    for (int c = 0; c < StationsOnFrequency::kColumns; ++c) {
        int width = kWidths[c];
        // Example: a viewport 820 wide leaves 280; City gets 280 * 9 / 14 = 180 and Country the
        // remaining 100.
        if (width < 0) {
            // The last shared column takes the remainder, so the shares fill the width exactly.
            width = c == SummarySort::Country ? left - given : left * -width / shares;
            given += width;
        }
        stationsList->setColumnWidth(c, width);
    }
}
