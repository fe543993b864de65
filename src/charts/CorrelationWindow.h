// CorrelationWindow: the counts of the stations named in
// "stations_to_correlate.txt", date by date from the count statistics file,
// as a table (countsTable: "Date", then one column per station) and as a
// chart of ln(count) drawn on chartCanvas.  It needs nothing of the running
// program but the two files beside the application.
//
// One instance at a time: showWindow() creates it on first use, it is deleted
// (and forgotten) when it closes, and nothing of it is stored.  A run first
// empties the window, so it always shows that one run.  The main window's
// "Correlate From Decodes" handler calls correlateFromDecodes().  UI thread.
#pragma once

#include "charts/CorrelationTable.h"

#include <QImage>
#include <QMainWindow>

class QTreeWidget;
class QWidget;

class CorrelationWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or nullptr.
    static CorrelationWindow *existing();
    // The one instance (created when none exists), made visible and brought
    // to the front.
    static CorrelationWindow *showWindow();
    // The "Correlate From Decodes" command: shows the window and runs it on
    // "count_statistics.txt" and "stations_to_correlate.txt" beside the
    // application.
    static CorrelationWindow *correlateFromDecodes();

    // One run: reads both files, fills the list and makes the chart.  An
    // empty path or a station file that does not open changes nothing; a
    // statistics file that does not open leaves the headings without rows
    // and without a chart.
    void correlateStationDecodes(const QString &statisticsFile, const QString &stationsFile);
    // Renders the chart of the table into pic.
    void makeCorrelationGraph();

    const std::vector<CorrelationStationClass> &stations() const { return m_table.stations; }
    const std::vector<double> &timestamps() const { return m_table.timestamps; }
    const QImage &pic() const { return m_pic; }

    QWidget *chartCanvas = nullptr;
    QTreeWidget *countsTable = nullptr;

    ~CorrelationWindow() override;

private:
    CorrelationWindow();
    void buildLayout();
    void createControls();
    void fillList();

    CorrelationTable m_table;
    QImage m_pic; // null until a chart was made
};
