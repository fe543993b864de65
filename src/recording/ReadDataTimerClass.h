// ReadDataTimerClass: the main window's I/Q feed timer (Timer3).  A repeating
// 10 ms QTimer, started when the window is created, whose every timeout runs
// one tick of the IqFeed it is (Event_Action).  Owned by the main window;
// UI thread.
#pragma once

#include "recording/IqFeed.h"

#include <QTimer>

class ReadDataTimerClass : public QTimer, public IqFeed {
    Q_OBJECT
public:
    ReadDataTimerClass(IqFeedHost &host, BeaconCore &core, QObject *parent = nullptr);

    void Event_Action() { tick(); }
};
