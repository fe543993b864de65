/*
 * Builds a row's tooltip from the library's first and last decode times for a station, each
 * written as a long date and time.
 */
#include "summary/StationRowCommands.h"

#include "engine/BeaconCore.h"
#include "model/DateTimeText.h"


namespace StationRowCommands {

QString tooltipText(int64_t firstUnix, int64_t lastUnix)
{
    return DateTimeText::longDateAndTimeSince1970(firstUnix) + QStringLiteral("   ")
           + DateTimeText::longDateAndTimeSince1970(lastUnix);
}

QString rowTooltip(BeaconCore &core, int64_t station)
{
    // The library takes the station index as a 32-bit value.
    const int64_t first = core.get_first_timestamp_for_station(int32_t(station));
    const int64_t last = core.get_last_timestamp_for_station(int32_t(station));
    return tooltipText(first, last);
}

} // namespace StationRowCommands
