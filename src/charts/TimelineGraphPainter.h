// TimelineGraphPainter: draws a time-line graph as its TimelineGraphLayout
// places it: each row's grey, label, count and bar picture (from the
// TimelineGraphData, scaled into the row), the top band with the listener's
// daylight in yellow and the loggings per minute in red, and the time axis
// with hour labels and ten-minute and minute ticks.  It changes nothing and
// keeps nothing; called by TimelineGraphWindow's canvas paint and by tests
// on an image.  UI thread.
#pragma once

class QPainter;
class TimelineGraphData;
struct TimelineGraphLayout;

namespace TimelineGraphPainter {

// Draws nothing for an empty layout (no whole minute in the data).  Writes
// the paint's geometry lines to the debug log.
void paint(QPainter &g, const TimelineGraphData &data, const TimelineGraphLayout &layout);

} // namespace TimelineGraphPainter
