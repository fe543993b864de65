// UnidLoggingsWindow: the "UNID Stations" window, the unidentified stations
// of the session's unids, most often heard first.  While it is open its
// one-second timer fetches the library's new records into the session's
// unids and refreshes the list; a secondary click hides or shows a row's
// station (its key kept in the settings' unidsToHide), a double-click opens
// the station's logging times, and "Copy Formatted Text" copies the list as
// fixed-width text.
//
// One instance at a time: showWindow() creates it on first use; it is
// deleted (with its exchange block) when it closes.  The main window's "UNID
// Window" command calls showWindow() with the context it works on.  UI
// thread.
#pragma once

#include "model/AppContext.h"
#include "stations/UnidCollector.h"

#include <QColor>
#include <QMainWindow>

#include <memory>
#include <vector>

class QPoint;
class QTimer;
class QTreeWidget;

class UnidLoggingsWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or nullptr.
    static UnidLoggingsWindow *existing();
    // The one instance (created when none exists), made visible and brought
    // to the front.
    static UnidLoggingsWindow *showWindow(const AppContext &ctx);

    ~UnidLoggingsWindow() override;

    QTreeWidget *unidList = nullptr;
    QTimer *refreshTimer = nullptr;

    // One tick: merge the library's records, then refresh the list; an error
    // of the merge is reported and the list is left as it was.
    void onRefreshTimer();
    void getNewUnids();
    void updateList();
    // The entry shown in `row`, or nullptr.
    std::shared_ptr<UnidClass> rowTag(int row) const;
    // Hides or shows the station of the row at `viewportPoint` of the list.
    void unidList_ConstructContextualMenu(const QPoint &viewportPoint);
    // Opens the logging times of the selected row's station; returns the new
    // window, or nullptr when no row is selected.
    QWidget *unidList_DoubleClick();
    // The list's cell texts as fixed-width text, and the command that copies it.
    QString formattedText() const;
    bool onEditCopyFormattedText();

    // Text colour of every cell of a hidden station's row.
    static QColor hiddenTextColour() { return QColor(150, 150, 150); }

private:
    explicit UnidLoggingsWindow(const AppContext &ctx);
    void buildLayout();
    void createControls();
    void onOpen();
    void addMenuHandlers();
    void paintRow(int row);

    AppContext m_ctx;
    UnidCollector m_collector;
    std::vector<std::shared_ptr<UnidClass>> m_rowTags;
};
