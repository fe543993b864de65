// TimelineGraphPainter: draws a built TimelineGraphData on a canvas of a
// given size: one row per station (frequency and city, the bar picture
// scaled to the plot width, the count read anew from the station table),
// the top band with the listener's daylight in yellow and the loggings per
// minute in red, and the time axis with hour labels and ten-minute and
// minute ticks.  It stores the paint's row height, plot width and scale in
// the data, and the whole text of every row label it had to shorten.  No state of its own; called by TimelineGraphWindow's canvas paint
// and by tests on an image.  UI thread.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class StationTable;
class QPainter;
class QPaintDevice;
class TimelineGraphData;

namespace TimelineGraphPainter {

// Room for a row label ("305.0 Hoek van Holland") left of the plot area.
constexpr double kRowLabelRoom = 176.0;
// The row labels' size: 12 points, down to 9 when the widest label needs it.
constexpr int kRowLabelPoints = 12;
constexpr int kSmallestRowLabelPoints = 9;

// The row labels as drawn: the size at which the widest fits `room` (the
// smallest size when none does), and each label, shortened with an ellipsis
// where it still does not fit.
struct RowLabels {
    int pointSize = kRowLabelPoints;
    QStringList texts;
};
RowLabels fitRowLabels(QFont font, const QStringList &labels, double room, QPaintDevice *device);

// Left edge of an hour label of `textWidth` centred on x, moved inward so
// that it stays whole on a canvas `canvasWidth` wide.
double hourLabelLeft(double x, double textWidth, double canvasWidth);

// Draws nothing when the data holds no whole minute.  Writes the paint's
// geometry lines to the debug log.
void paint(QPainter &g, TimelineGraphData &data, const StationTable *stations, int width, int height);

} // namespace TimelineGraphPainter
