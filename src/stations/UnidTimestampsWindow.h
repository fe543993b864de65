// UnidTimestampsWindow: the logging times of one unidentified station, one
// row per time in order of arrival, rebuilt every second from the shared
// UnidClass so that times merged while it is open show up.  Created anew by
// every double-click in the UNID Stations list, deleted when it closes,
// independent of that window.  UI thread.
#pragma once

#include "model/UnidClass.h"

#include <QWidget>

#include <memory>

class QListWidget;
class QTimer;

class UnidTimestampsWindow : public QWidget {
    Q_OBJECT
public:
    UnidTimestampsWindow();

    // Takes the station to show; nothing is shown before the next tick.
    void init(std::shared_ptr<UnidClass> unid);
    // Rebuilds the title and the list.
    void onRefreshTimer();

    std::shared_ptr<UnidClass> shownUnid;
    QListWidget *timesList = nullptr;
    QTimer *refreshTimer = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
