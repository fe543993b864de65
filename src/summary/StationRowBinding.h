// StationRowBinding: the main window's answers to gestures on a row of its
// station summary.  A click on a row shows the tooltip of the station's
// first and last decode times for five seconds from the click's release
// (Timer5 ends it); a
// double-click, while a row is selected, opens one more TimestampsWindow for
// that row's station.  The list goes on with its own handling of both
// (selecting the row); a click below the last row does nothing here.
//
// Created by Window1 over its summary list and Timer5, which it owns, with
// the context the opened windows read; the window forwards Timer5 to
// Timer5_Action().  UI thread.
#pragma once

#include "model/AppContext.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

class QTableView;
class QTimer;
class TimestampsWindow;

class StationRowBinding : public QObject {
    Q_OBJECT
public:
    StationRowBinding(QTableView *list, QTimer *timer5, AppContext ctx);
    ~StationRowBinding() override;

    // A click on a cell (list coordinates x, y): always false, the list keeps
    // the click.
    bool ListboxStationSummary_CellClick(int64_t row, int64_t column, int64_t x, int64_t y);
    void Timer5_Action();
    // The new window, or nullptr when no row is selected.
    TimestampsWindow *ListboxStationSummary_DoubleClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int selectedRow() const;
    int64_t stationOfRow(int row) const;

    QPointer<QTableView> m_list;
    QPointer<QTimer> m_timer5;
    AppContext m_ctx;
    bool m_doubleClicking = false; // between a double-click and its release
};
