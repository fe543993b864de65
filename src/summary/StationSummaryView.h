// StationSummaryView: the main window's station summary list
// (MainWindow::summaryList).  A table view over StationSummaryModel with the
// summary's fifteen columns (the station index and the seconds column
// hidden), fixed column widths with City and Country sharing what is left
// by their texts (shareRest), single-row selection, and header clicks that
// choose the sort column and direction and refresh at once.  A City or
// Country text cut to its column shows whole in the cell's tooltip.
//
// It shares the StationSummary it shows with its window (summary(); one of
// its own when none is given), reads the station table
// and the settings through the sources the window gives it, and keeps the
// selected row and the scroll position by row number across a refresh.  It
// refreshes itself every second once its window starts it (startRefresh), so
// the counts any feed raises (recordings, SDR, relay, sound input) reach the
// screen without that feed knowing of the list.
// Created by the main window; UI thread.
#pragma once

#include "model/StationSummary.h"

#include <QTableView>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTimer;
class StationTable;
class StationSummaryModel;
class SummaryDelegate;

class StationSummaryView : public QTableView {
    Q_OBJECT
public:
    using StationsSource = std::function<const StationTable *()>;
    using SettingsSource = std::function<SummarySettings()>;

    explicit StationSummaryView(QWidget *parent = nullptr, std::shared_ptr<StationSummary> summary = {});
    ~StationSummaryView() override;

    void setSources(StationsSource stations, SettingsSource settings);

    // Rebuilds the summary from the station table; nothing happens while
    // there is no table yet.
    void updateStationSummary();
    // Refreshes every second from now on (the main window's opening).
    void startRefresh();
    // The one-second refresh timer ("summaryRefreshTimer"); tests stop it to
    // refresh by hand.
    QTimer *refreshTimer() const { return m_refreshTimer; }

    // A click on the header of `column`: records it, with its direction, as
    // the sort and refreshes.
    void sortByColumn(int column);

    StationSummary &summary() { return *m_summary; }
    const StationSummary &summary() const { return *m_summary; }
    StationSummaryModel *summaryModel() const { return m_model; }

    // Row number of the selection, -1 when none.
    int selectedRow() const;

    // The widths of City and Country out of `rest`, the room the fixed
    // columns leave, given the width each cell of the two columns needs to
    // show its text whole (the headings included).  When every text fits,
    // each column gets its widest and they share what is over 9 to 5; when
    // not, a column whose widest needs less than its 9 : 5 share keeps just
    // that and the other takes the rest; when neither does, 9 to 5.  Cut
    // texts end in an ellipsis and show whole in their tooltip.
    static std::pair<int, int> shareRest(int rest, std::vector<int> cityNeeds, std::vector<int> countryNeeds);
    // The text of `index` when its column cuts it, else empty.
    QString cutText(const QModelIndex &index) const;

protected:
    // The columns follow the viewport, which also narrows when the vertical
    // scroll bar appears.
    bool viewportEvent(QEvent *event) override;

private:
    void layoutColumns();
    int lastHeardWidth() const;
    // Width a cell needs to show `text` whole.
    int textNeed(const QString &text) const;
    // City and Country needs of the rows and headings now shown.
    std::pair<std::vector<int>, std::vector<int>> contentNeeds() const;

    std::shared_ptr<StationSummary> m_summary;
    StationSummaryModel *m_model = nullptr;
    SummaryDelegate *m_delegate = nullptr;
    QTimer *m_refreshTimer = nullptr;
    StationsSource m_stations;
    SettingsSource m_settings;
    int m_lastWidth = 120;
    std::pair<std::vector<int>, std::vector<int>> m_needs; // City, Country
};
