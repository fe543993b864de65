// IqFeedTimer: the main window's I/Q feed timer (iqFeedTimer).  A repeating
// 10 ms QTimer, started when the window is created, whose every timeout runs
// one tick of the IqFeed it is (onTimeout).  Owned by the main window;
// UI thread.
#pragma once

#include "recording/IqFeed.h"

#include <QTimer>

class IqFeedTimer : public QTimer, public IqFeed {
    Q_OBJECT
public:
    IqFeedTimer(IqFeedHost &host, BeaconCore &core, AutoSave &autoSave, QObject *parent = nullptr);

    void onTimeout() { tick(); }
};
