/*
 * Makes a repeating 10 ms timer named Timer4 whose every timeout runs one feed tick through
 * Event_Action.
 */
#include "recording/ReadAudioDataTimerClass.h"

ReadAudioDataTimerClass::ReadAudioDataTimerClass(AudioFeedHost &host, QObject *parent)
    : QTimer(parent), AudioFeed(host)
{
    setObjectName(QStringLiteral("Timer4"));
    setInterval(10);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &ReadAudioDataTimerClass::Event_Action);
}
