// StationsOnFrequencyWindow ("Stations On Frequency"): the catalogue
// stations stored at the frequency chosen in a popup of the half-kilohertz
// steps from 285 to 325 kHz, heard or not, with IDs, bit rate, place,
// position, distance and bearing from the listener.  The list is rebuilt only
// when another frequency is picked or a heading is clicked; StationsOnFrequency
// holds the rows and their order, the window only shows them.
//
// One instance at a time: showWindow() creates it (filled once) when none
// exists, and it is deleted, with its frequency and sort, when it closes.
// The application's "Stations On A Frequency..." handler calls showWindow()
// with the context it reads: the session's station table (none while there
// is no main window) and the listener's position from the settings.  It
// writes nothing.  UI thread.
#pragma once

#include "model/AppContext.h"
#include "stations/StationsOnFrequency.h"

#include <QMainWindow>

#include <functional>

class StationTable;
class QComboBox;
class QTableWidget;

class StationsOnFrequencyWindow : public QMainWindow {
    Q_OBJECT
public:
    using StationsSource = std::function<const StationTable *()>;

    // The open instance, or nullptr.
    static StationsOnFrequencyWindow *existing();
    // The one instance (created and filled when none exists), made visible
    // and brought to the front; an open window keeps its rows.
    static StationsOnFrequencyWindow *showWindow(const AppContext &ctx);

    // Where windows read the station table: the session's by default.
    // Tests give a table of their own; an empty source restores the default.
    static void setStationsSource(StationsSource source);

    ~StationsOnFrequencyWindow() override;

    // Handlers
    bool stationsList_SortColumn(int64_t column);
    void frequencyPopup_Change();
    void updateStationSummary();

    const StationsOnFrequency &content() const { return m_content; }

    // Controls
    QTableWidget *stationsList = nullptr;
    QComboBox *frequencyPopup = nullptr;

protected:
    // The controls follow the content area's size.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit StationsOnFrequencyWindow(const AppContext &ctx);
    void buildLayout();
    void createControls();
    void frequencyPopup_Open();
    void onOpen();
    void layoutControls();
    void layoutColumns();

    const StationTable *currentStations() const;

    AppContext m_ctx;
    StationsOnFrequency m_content;
    QWidget *m_area = nullptr;
};
