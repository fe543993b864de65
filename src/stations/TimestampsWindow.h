// TimestampsWindow: the logging times of one catalogue station, one time per
// row, with copy to the clipboard and the deletion of single times.  The
// list is a snapshot: it is read from the library by init() and again after
// each delete, never on a timer.
//
// A new window for every request (open(), from a double-click on the main
// window's summary); several may show the same station, each with its own
// snapshot in its StationLoggingTimes.  It reads the session's station table
// (nothing is listed while there is none) and the library given in its
// context.  Deleted when it closes.  Shows the shared menu bar and binds
// "Copy Formatted Text", "Close" and "Delete Timestamps".  UI thread.
#pragma once

#include "model/AppContext.h"
#include "stations/StationLoggingTimes.h"

#include <QMainWindow>

#include <cstdint>

class QListWidget;

class TimestampsWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TimestampsWindow(const AppContext &ctx);
    ~TimestampsWindow() override;

    // A new window, shown, then init(index).
    static TimestampsWindow *open(const AppContext &ctx, int64_t index);

    // Stores the station, sets the title and fills the list.
    void init(int64_t index);
    void updateList();

    bool onEditCopyFormattedText();
    bool onFileClose();
    bool onEditDeleteTimestamps();
    void enableMenuItems();

    const StationLoggingTimes &times() const { return m_times; }

    QListWidget *timesList = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void createControls();
    void addMenuHandlers();
    void layoutControls();

    AppContext m_ctx;
    StationLoggingTimes m_times;
    QWidget *m_content = nullptr;
};
