#include "recording/IqFeedTimer.h"

IqFeedTimer::IqFeedTimer(IqFeedHost &host, BeaconCore &core, QObject *parent) : QTimer(parent), IqFeed(host, core)
{
    setObjectName(QStringLiteral("Timer3"));
    setInterval(10);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &IqFeedTimer::onTimeout);
}
