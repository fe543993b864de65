#include "recording/AudioFeedTimer.h"

AudioFeedTimer::AudioFeedTimer(AudioFeedHost &host, BeaconCore &core, QObject *parent)
    : QTimer(parent), AudioFeed(host, core)
{
    setObjectName(QStringLiteral("audioFeedTimer"));
    setInterval(10);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &AudioFeedTimer::onTimeout);
}
