/*
 * Formats moments through the system locale plus a fixed HH:mm:ss clock. The numeric overloads
 * turn 1904 or 1970 second counts into a UTC QDateTime and reuse longDateAndTime.
 */
#include "model/DateTimeText.h"

#include "model/Epoch.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace DateTimeText {

QString longDateAndTime(const QDateTime &t)
{
    return QLocale::system().toString(t.date(), QLocale::LongFormat) + QLatin1Char(' ')
           + t.time().toString(QStringLiteral("HH:mm:ss"));
}

QString shortWhen(const QDateTime &t, const QDate &today)
{
    const QString clock = t.time().toString(QStringLiteral("HH:mm:ss"));
    if (t.date() == today)
        return clock;
    return QLocale::system().toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + clock;
}

QString longDateAndTimeSince1970(int64_t seconds)
{
    return longDateAndTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

QString longDateAndTimeSince1904(double seconds)
{
    // floor drops the fraction toward minus infinity: 100.7 becomes 100 and -0.5 becomes -1. The
    // 1904-to-1970 offset is then removed.
    return longDateAndTimeSince1970(int64_t(std::floor(seconds)) - kSecondsFrom1904To1970);
}

} // namespace DateTimeText
