// UNIDLoggingsWindow: the "UNID Stations" window, the unidentified stations
// of App().session().unids, most often heard first.  While it is open its one-second
// timer fetches the library's new records into App().session().unids and refreshes the
// list; a secondary click hides or shows a row's station (its key kept in
// App().unidsToHide), a double-click opens the station's logging times, and
// "Copy Formatted Text" copies the list as fixed-width text.
//
// One instance at a time: instance() creates it on first use; it is deleted
// (with its exchange block) when it closes.  The main window's "UNID WIndow"
// command calls showWindow().  UI thread.
#pragma once

#include "stations/UnidRecords.h"

#include <QColor>
#include <QMainWindow>

#include <memory>
#include <vector>

class QPoint;
class QTimer;
class QTreeWidget;

class UNIDLoggingsWindow : public QMainWindow {
    Q_OBJECT
public:
    // The one instance, created (not shown) when none exists.
    static UNIDLoggingsWindow *instance();
    // The open instance, or nullptr.
    static UNIDLoggingsWindow *existing();
    // instance(), made visible and brought to the front.
    static UNIDLoggingsWindow *showWindow();

    ~UNIDLoggingsWindow() override;

    QTreeWidget *Listbox1 = nullptr;
    QTimer *Timer1 = nullptr;

    // One tick: merge the library's records, then refresh the list; an error
    // of the merge is reported and the list is left as it was.
    void Timer1_Action();
    void GetNewUnids();
    void UpdateList();
    // The entry shown in `row`, or nullptr.
    std::shared_ptr<UnidClass> rowTag(int row) const;
    // Hides or shows the station of the row at `viewportPoint` of the list.
    void Listbox1_ConstructContextualMenu(const QPoint &viewportPoint);
    // Opens the logging times of the selected row's station; returns the new
    // window, or nullptr when no row is selected.
    QWidget *Listbox1_DoubleClick();
    // The list's cell texts as fixed-width text, and the command that copies it.
    QString formattedText() const;
    bool _EditCopyFormattedText_Action();

    // Text colour of every cell of a hidden station's row.
    static QColor hiddenTextColour() { return QColor(150, 150, 150); }

private:
    UNIDLoggingsWindow();
    void Layout();
    void CreateControls();
    void Event_Open();
    void AddMenuHandlers();
    void paintRow(int row);

    UnidCollector m_collector;
    std::vector<std::shared_ptr<UnidClass>> m_rowTags;
};
