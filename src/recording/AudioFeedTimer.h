// AudioFeedTimer: the main window's audio-file feed timer (audioFeedTimer).
// A repeating 10 ms QTimer whose every timeout runs one tick of the AudioFeed
// it is (onTimeout).  Owned by the main window, which starts it when it
// creates it; idle until running is set.  UI thread.
#pragma once

#include "recording/AudioFeed.h"

#include <QTimer>

class AudioFeedTimer : public QTimer, public AudioFeed {
    Q_OBJECT
public:
    AudioFeedTimer(AudioFeedHost &host, BeaconCore &core, AutoSave &autoSave, QObject *parent = nullptr);

    void onTimeout() { tick(); }
};
