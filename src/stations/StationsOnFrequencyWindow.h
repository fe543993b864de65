// StationsOnFrequencyWindow ("Stations On Frequency"): the catalogue
// stations stored at the frequency chosen in a popup of the half-kilohertz
// steps from 285 to 325 kHz, heard or not, with IDs, bit rate, place,
// position, distance and bearing from the listener.  The list is rebuilt only
// when another frequency is picked or a heading is clicked; StationsOnFrequency
// holds the rows and their order, the window only shows them.
//
// One instance at a time: instance() creates it (filled once) when none
// exists, and it is deleted, with its frequency and sort, when it closes.
// The application object's "Stations On A Frequency..." handler calls
// showWindow().  It reads the main window's station table and the listener's
// position from the settings, and writes nothing.  UI thread.
#pragma once

#include "stations/StationsOnFrequency.h"

#include <QMainWindow>

#include <functional>

class DGPSStationsClass;
class QComboBox;
class QTableWidget;

class StationsOnFrequencyWindow : public QMainWindow {
    Q_OBJECT
public:
    using StationsSource = std::function<const DGPSStationsClass *()>;

    // The one instance, created and filled when none exists (not shown).
    static StationsOnFrequencyWindow *instance();
    // The open instance, or nullptr.
    static StationsOnFrequencyWindow *existing();
    // instance(), made visible and brought to the front; an open window keeps its rows.
    static StationsOnFrequencyWindow *showWindow();

    // Where windows read the station table: the main window's by default.
    // Tests give a table of their own; an empty source restores the default.
    static void setStationsSource(StationsSource source);

    ~StationsOnFrequencyWindow() override;

    // Handlers
    bool ListboxStationSummary_SortColumn(int64_t column);
    void PopupMenu1_Change();
    void UpdateStationSummary();

    const StationsOnFrequency &content() const { return m_content; }

    // Controls
    QTableWidget *ListboxStationSummary = nullptr;
    QComboBox *PopupMenu1 = nullptr;

protected:
    // The controls follow the content area's size.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StationsOnFrequencyWindow();
    void Layout();
    void CreateControls();
    void PopupMenu1_Open();
    void Event_Open();
    void layoutControls();
    void layoutColumns();

    StationsOnFrequency m_content;
    QWidget *m_area = nullptr;
};
