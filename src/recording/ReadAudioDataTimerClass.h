// ReadAudioDataTimerClass: the main window's audio-file feed timer (Timer4).
// A repeating 10 ms QTimer whose every timeout runs one tick of the AudioFeed
// it is (Event_Action).  Owned by the main window, which starts it when it
// creates it; idle until okToRun is set.  UI thread.
#pragma once

#include "recording/AudioFeed.h"

#include <QTimer>

class ReadAudioDataTimerClass : public QTimer, public AudioFeed {
    Q_OBJECT
public:
    ReadAudioDataTimerClass(AudioFeedHost &host, BeaconCore &core, QObject *parent = nullptr);

    void Event_Action() { tick(); }
};
