#include "summary/StationRowCommands.h"

#include "engine/BeaconCore.h"
#include "stations/StationLoggingTimes.h"

#include <cmath>
#include <limits>

namespace StationRowCommands {

int64_t stationIndex(const QString &indexColumnText)
{
    const double v = indexColumnText.trimmed().toDouble();
    if (!std::isfinite(v))
        return 0;
    if (v >= double(std::numeric_limits<int64_t>::max()) || v <= double(std::numeric_limits<int64_t>::min()))
        return 0;
    return int64_t(std::trunc(v));
}

QString tooltipText(int64_t firstUnix, int64_t lastUnix)
{
    return StationLoggingTimes::displayUnixTime(firstUnix) + QStringLiteral("   ")
           + StationLoggingTimes::displayUnixTime(lastUnix);
}

QString rowTooltip(BeaconCore &core, int64_t station)
{
    const int64_t first = core.get_first_timestamp_for_station(int32_t(station));
    const int64_t last = core.get_last_timestamp_for_station(int32_t(station));
    return tooltipText(first, last);
}

} // namespace StationRowCommands
