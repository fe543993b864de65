/*
 * Holds one station's logging times, fetched from BeaconCore, and turns them into display rows.
 * reload sizes a buffer to the table's maximum count for stationNum, lets the core fill it and
 * keeps the clamped count. rows formats each time as a date and time. deleteTime removes one time
 * and writes the shortened list back to the core. copyText joins rows with the platform's line
 * end.
 */
#include "stations/StationLoggingTimes.h"
#include "model/DateTimeText.h"

#include "engine/BeaconCore.h"
#include "model/StationTable.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

QString StationLoggingTimes::title(const StationTable &stations, int64_t index)
{
    // The default number form: at most seven significant digits, no
    // trailing zeros or point (305, 285.5).
    return QString::fromUtf8(stations.getCity(index)) + QStringLiteral(" ID: ") + QString::number(stations.getID(index))
           + QLatin1Char(' ') + QString::number(stations.getFrequency(index), 'g', 7) + QStringLiteral(" kHz ");
}

void StationLoggingTimes::reload(const StationTable &stations, BeaconCore &core)
{
    numberTimeStamps = 0;
    loggingTimes.clear();
    // A negative maximum gives an empty buffer, and a huge one is capped so the count still fits
    // the library's int32 argument.
    const int64_t capacity =
        std::clamp<int64_t>(stations.getMaxCount(stationNum), 0, std::numeric_limits<int32_t>::max());
    loggingTimes.assign(std::size_t(capacity), 0u);
    const int64_t n = core.get_timestamps_for_station(int32_t(stationNum), loggingTimes.data(), int32_t(capacity));
    // A count beyond the buffer (or below zero) would show memory the
    // library never wrote: only what fits is taken.
    numberTimeStamps = std::clamp<int64_t>(n, 0, capacity);
}

QStringList StationLoggingTimes::rows() const
{
    QStringList out;
    out.reserve(qsizetype(numberTimeStamps));
    for (int64_t i = 0; i < numberTimeStamps; ++i)
        out.append(DateTimeText::longDateAndTimeSince1970(int64_t(loggingTimes[std::size_t(i)])));
    return out;
}

bool StationLoggingTimes::deleteTime(int64_t row, BeaconCore &core)
{
    // A row outside the list leaves both the list and the core untouched.
    if (row < 0 || row >= numberTimeStamps)
        return false;
    // Deleting row 1 of 4 copies times 2 and 3 down into slots 1 and 2; the stale last slot lies
    // beyond the new count of 3.
    for (int64_t i = row + 1; i < numberTimeStamps; ++i)
        loggingTimes[std::size_t(i - 1)] = loggingTimes[std::size_t(i)];
    --numberTimeStamps;
    core.set_timestamps_for_station(int32_t(stationNum), loggingTimes.data(), int32_t(numberTimeStamps));
    return true;
}

QString StationLoggingTimes::copyText(const QStringList &rows)
{
#ifdef Q_OS_WIN
    // Every row ends with a line end, the last one included.
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    QString text;
    for (const QString &row : rows)
        text += row + lineEnd;
    return text;
}
