/*
 * Sets up a repeating 10 ms timer and ties each timeout to onTimeout, which runs one IqFeed tick.
 */
#include "recording/IqFeedTimer.h"

IqFeedTimer::IqFeedTimer(IqFeedHost &host, BeaconCore &core, AutoSave &autoSave, QObject *parent)
    : QTimer(parent), IqFeed(host, core, autoSave)
{
    setObjectName(QStringLiteral("iqFeedTimer"));
    setInterval(10);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &IqFeedTimer::onTimeout);
}
