// CorrelationChart: the correlation table drawn as a line chart, one line per
// chosen station, ln(count) against the row dates (midnight of each date),
// with the titles "Station Correlation", "Date" and "Ln(counts)" and a legend
// of the station names in their order.
//
// build() makes the chart for a canvas of W x H pixels (the chart itself is
// W x (H + 20), plot area 70,30 W-100 x H-200, legend centred at the bottom
// at H - 70 and W - 50 wide) and writes each station's line colour into its
// dataColor; render() draws it into a picture.  Used by the correlation
// window; UI thread (needs a QApplication).
#pragma once

#include <QImage>
#include <QString>

#include <vector>

class CorrelationTable;
QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace CorrelationChart {

// "Station Correlation", drawn centred above the plot area.
QString titleText();

// Label of an x position: "MM/dd/yy" over "00:00:00" (a line break between).
QString xLabel(double secondsSince1904);

// The chart, owned by the caller.
QChart *build(CorrelationTable &table, int canvasWidth, int canvasHeight);

// The chart as a 32-bit picture of canvasWidth x (canvasHeight + 20).
QImage render(CorrelationTable &table, int canvasWidth, int canvasHeight);

} // namespace CorrelationChart
