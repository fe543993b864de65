#include "summary/StationRowBinding.h"

#include "ui/UnhandledError.h"
#include "engine/BeaconCore.h"
#include "summary/StationRowCommands.h"
#include "stations/TimestampsWindow.h"

#include <QAbstractItemModel>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

namespace {
constexpr int kIndexColumn = 12;
constexpr int kTooltipMs = 5000;
// The tip shows this far below the pointer.
constexpr int kTooltipDrop = 20;
} // namespace

StationRowBinding::StationRowBinding(QTableView *list, QTimer *timer5, AppContext ctx)
    : m_list(list), m_timer5(timer5), m_ctx(ctx)
{
    if (m_list)
        m_list->viewport()->installEventFilter(this);
}

StationRowBinding::~StationRowBinding() = default;

int64_t StationRowBinding::stationOfRow(int row) const
{
    const QAbstractItemModel *model = m_list->model();
    return StationRowCommands::stationIndex(model->index(row, kIndexColumn).data().toString());
}

int StationRowBinding::selectedRow() const
{
    const QItemSelectionModel *selection = m_list ? m_list->selectionModel() : nullptr;
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool StationRowBinding::ListboxStationSummary_CellClick(int64_t row, int64_t column, int64_t x, int64_t y)
{
    Q_UNUSED(column);
    if (row < 0 || !m_list || row >= m_list->model()->rowCount())
        return false;
    const QString text = StationRowCommands::rowTooltip(BeaconCore::instance(), stationOfRow(int(row)));
    const QPoint global = m_list->viewport()->mapToGlobal(QPoint(int(x), int(y)));
    QToolTip::showText(QPoint(global.x(), global.y() + kTooltipDrop), text, m_list);
    if (m_timer5) {
        m_timer5->setInterval(kTooltipMs);
        m_timer5->setSingleShot(true);
        m_timer5->start();
    }
    return false;
}

void StationRowBinding::Timer5_Action() { QToolTip::hideText(); }

TimestampsWindow *StationRowBinding::ListboxStationSummary_DoubleClick()
{
    const int row = selectedRow();
    if (row < 0)
        return nullptr;
    return TimestampsWindow::open(m_ctx, stationOfRow(row));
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
            if (mouse->button() == Qt::LeftButton && !m_doubleClicking) {
                const QModelIndex index = m_list->indexAt(pos);
                runGuarded([&] { ListboxStationSummary_CellClick(index.row(), index.column(), pos.x(), pos.y()); });
            }
            m_doubleClicking = false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            m_doubleClicking = true;
            // The first click of the pair has selected its row already.
            runGuarded([&] { ListboxStationSummary_DoubleClick(); });
        }
    }
    return QObject::eventFilter(watched, event);
}
