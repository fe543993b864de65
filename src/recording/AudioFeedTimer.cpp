/*
 * Sets up a repeating 10 ms timer and ties each timeout to onTimeout, which runs one AudioFeed
 * tick.
 */
#include "recording/AudioFeedTimer.h"

AudioFeedTimer::AudioFeedTimer(AudioFeedHost &host, BeaconCore &core, AutoSave &autoSave, QObject *parent)
    : QTimer(parent), AudioFeed(host, core, autoSave)
{
    setObjectName(QStringLiteral("audioFeedTimer"));
    setInterval(10);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &AudioFeedTimer::onTimeout);
}
