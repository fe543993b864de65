// TimelineGraphPainter: draws a built TimelineGraphData on a canvas of a
// given size: one row per station (frequency and city, the bar picture
// scaled to the plot width, the count read anew from the station table),
// the top band with the listener's daylight in yellow and the loggings per
// minute in red, and the time axis with hour labels and ten-minute and
// minute ticks.  It stores the paint's row height, plot width and scale in
// the data.  No state of its own; called by GraphingWindow's canvas paint
// and by tests on an image.  UI thread.
#pragma once

class DGPSStationsClass;
class QPainter;
class TimelineGraphData;

namespace TimelineGraphPainter {

// Draws nothing when the data holds no whole minute.  Writes the paint's
// geometry lines to the debug log.
void paint(QPainter &g, TimelineGraphData &data, const DGPSStationsClass *stations, int width, int height);

} // namespace TimelineGraphPainter
