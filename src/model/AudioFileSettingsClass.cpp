/*
 * Adds the local UTC offset to the Unix seconds, then shifts the count so that it starts at 1904.
 */
#include "model/AudioFileSettingsClass.h"
#include "model/Epoch.h"

#include <QDateTime>

double AudioFileSettingsClass::nowLocalSecondsSince1904()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 localSeconds = now.toSecsSinceEpoch() + now.offsetFromUtc();
    return double(localSeconds + kSecondsFrom1904To1970);
}
