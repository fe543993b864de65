#include "recording/IqFeedTimer.h"

IqFeedTimer::IqFeedTimer(IqFeedHost &host, BeaconCore &core, QObject *parent) : QTimer(parent), IqFeed(host, core)
{
    setObjectName(QStringLiteral("iqFeedTimer"));
    setInterval(10);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &IqFeedTimer::onTimeout);
}
