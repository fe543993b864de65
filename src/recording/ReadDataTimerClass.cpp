/*
 * Makes a repeating 10 ms timer named Timer3 whose every timeout runs one feed tick through
 * Event_Action.
 */
#include "recording/ReadDataTimerClass.h"

ReadDataTimerClass::ReadDataTimerClass(IqFeedHost &host, BeaconCore &core, QObject *parent)
    : QTimer(parent), IqFeed(host, core)
{
    setObjectName(QStringLiteral("Timer3"));
    setInterval(10);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &ReadDataTimerClass::Event_Action);
}
