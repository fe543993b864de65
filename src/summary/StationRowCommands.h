// StationRowCommands: what a click and a double-click on a row of the
// station summary ask for, without the list: the text of the row's tooltip,
// the times of the station's first and last decodes as the library keeps
// them.
//
// Plain functions; StationRowBinding wires them to the main window's list.
// UI thread (the tooltip asks the library).
#pragma once

#include <QString>

#include <cstdint>

class BeaconCore;

namespace StationRowCommands {

// First decode, three blanks, last decode; each as long date and hh:mm:ss of
// the Unix time with no time-zone step.
QString tooltipText(int64_t firstUnix, int64_t lastUnix);

// Asks the library for the station's first and then its last decode time
// and makes the tooltip of them.  The library's errors pass through.
QString rowTooltip(BeaconCore &core, int64_t station);

} // namespace StationRowCommands
