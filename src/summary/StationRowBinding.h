// StationRowBinding: the main window's answers to gestures on a row of its
// station summary.  A click on a row shows the tooltip of the station's
// first and last decode times for five seconds from the click's release
// (the tooltip timer ends it); a double-click, while a row is selected, opens
// one more logging-times window for that row's station, through the opener
// the application gives.  The list goes on with its own handling of both
// (selecting the row); a click below the last row does nothing here.
//
// A row's station is the one the summary put in that row
// (StationSummary::stationOfRow), whatever the sort.  Created by MainWindow
// over its summary list and tooltip timer, which it owns; the window forwards
// the timer to hideTooltip().  UI thread.
#pragma once

#include "model/AppContext.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class BeaconCore;
class StationSummaryView;
class QTimer;
class QWidget;

class StationRowBinding : public QObject {
    Q_OBJECT
public:
    // Opens the logging times of a station (its index in the table).
    using StationTimesOpener = std::function<QWidget *(int64_t station)>;

    StationRowBinding(StationSummaryView *list, QTimer *tooltipTimer, BeaconCore &core);
    ~StationRowBinding() override;

    void setStationTimesOpener(StationTimesOpener opener) { m_openStationTimes = std::move(opener); }

    // A click on a cell (list coordinates x, y): always false, the list keeps
    // the click.
    bool cellClick(int64_t row, int64_t column, int64_t x, int64_t y);
    void hideTooltip();
    // The new window, or nullptr when no row is selected (or no opener is given).
    QWidget *doubleClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int selectedRow() const;
    int64_t stationOfRow(int row) const; // -1: none

    QPointer<StationSummaryView> m_list;
    QPointer<QTimer> m_tooltipTimer;
    BeaconCore &m_core;
    StationTimesOpener m_openStationTimes;
    bool m_doubleClicking = false; // between a double-click and its release
};
