/*
 * Answers mouse gestures on the summary list by filtering its viewport's events. When a left
 * button is released, cellClick maps the row to its station, asks StationRowCommands for the
 * tooltip text and shows it below the pointer. It also restarts the single-shot tooltip timer,
 * whose owner calls hideTooltip when it fires. A double-click sets m_doubleClicking and calls
 * doubleClick, which opens a window for the selected row's station through the given opener. The
 * flag stops the release that ends the pair from showing a tip.
 */
#include "summary/StationRowBinding.h"

#include "engine/BeaconCore.h"
#include "summary/StationRowCommands.h"
#include "summary/StationSummaryView.h"
#include "ui/UnhandledError.h"

#include <QAbstractItemModel>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

namespace {
// Set on the timer at every click, replacing whatever interval it was created with.
constexpr int kTooltipMs = 5000;
// The tip shows this far below the pointer.
constexpr int kTooltipDrop = 20;
} // namespace

StationRowBinding::StationRowBinding(StationSummaryView *list, QTimer *tooltipTimer, BeaconCore &core)
    : m_list(list), m_tooltipTimer(tooltipTimer), m_core(core)
{
    // With no list, no filter is installed and no gesture ever arrives.
    if (m_list)
        m_list->viewport()->installEventFilter(this);
}

StationRowBinding::~StationRowBinding() = default;

// Needs a non-null m_list; cellClick and selectedRow check for it before this is reached.
int64_t StationRowBinding::stationOfRow(int row) const { return m_list->summary().stationOfRow(row); }

int StationRowBinding::selectedRow() const
{
    const QItemSelectionModel *selection = m_list ? m_list->selectionModel() : nullptr;
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedRows();
    // With several rows selected, the first one in selectedRows() order is used.
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool StationRowBinding::cellClick(int64_t row, int64_t column, int64_t x, int64_t y)
{
    Q_UNUSED(column);
    // A click below the last row gives an invalid index from indexAt, whose row is -1, so it is
    // turned away here.
    if (row < 0 || !m_list || row >= m_list->model()->rowCount())
        return false;
    const int64_t station = stationOfRow(int(row));
    if (station < 0)
        return false;
    const QString text = StationRowCommands::rowTooltip(m_core, station);
    // x and y are viewport coordinates, which are mapped to the screen before the drop is added.
    const QPoint global = m_list->viewport()->mapToGlobal(QPoint(int(x), int(y)));
    QToolTip::showText(QPoint(global.x(), global.y() + kTooltipDrop), text, m_list);
    // Each new click starts the countdown again, so the tip stays up for the full interval after
    // the latest click.
    if (m_tooltipTimer) {
        m_tooltipTimer->setInterval(kTooltipMs);
        m_tooltipTimer->setSingleShot(true);
        m_tooltipTimer->start();
    }
    return false;
}

void StationRowBinding::hideTooltip() { QToolTip::hideText(); }

QWidget *StationRowBinding::doubleClick()
{
    const int row = selectedRow();
    const int64_t station = row < 0 ? -1 : stationOfRow(row);
    if (station < 0 || !m_openStationTimes)
        return nullptr;
    return m_openStationTimes(station);
}

bool StationRowBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (m_list && watched == m_list->viewport()) {
        // The tip is shown when the click ends: Qt hides a tooltip at every
        // press and release, so one shown on the press would be gone with
        // the release.  The release that ends a double-click shows none.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            // Releases of other buttons show no tip, but they still clear the double-click flag
            // below.
            if (mouse->button() == Qt::LeftButton && !m_doubleClicking) {
                const QModelIndex index = m_list->indexAt(pos);
                runGuarded([&] { cellClick(index.row(), index.column(), pos.x(), pos.y()); });
            }
            m_doubleClicking = false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            m_doubleClicking = true;
            // The first click of the pair has selected its row already.
            runGuarded([&] { doubleClick(); });
        }
    }
    // Passes every event on, so the list still selects rows and handles clicks itself.
    return QObject::eventFilter(watched, event);
}
