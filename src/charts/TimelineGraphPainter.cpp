/*
 * Draws one time-line graph onto the painter from a layout and data that were worked out
 * beforehand, in three passes: the rows, then the columns of the top band, then the time axis.
 * Each row draws its fill, its label, its count and its bar picture, in that order. The rows are
 * matched to data.stationBarPics by index, so the data must hold a picture for every layout row.
 * Nothing is kept between calls.
 */
#include "charts/TimelineGraphPainter.h"

#include "charts/TimelineGraphData.h"
#include "charts/TimelineGraphLayout.h"

#include <QDebug>
#include <QImage>
#include <QPainter>

namespace {

using Layout = TimelineGraphLayout;

// Writes the name and the value, with up to 15 significant digits, as one debug line, such as
// "rowHeight 12.5".
void logValue(const char *name, double v)
{
    qCDebug(lcTimeline).noquote() << QString::fromLatin1(name) + QString::number(v, 'g', 15);
}

} // namespace

void TimelineGraphPainter::paint(QPainter &g, const TimelineGraphData &data, const TimelineGraphLayout &layout)
{
    // An empty layout returns before the debug lines, so nothing is logged either.
    if (layout.empty)
        return;
    const Layout::Geometry &geo = layout.geo;
    logValue("g.Height ", layout.height);
    logValue("g.Width ", layout.width);
    logValue("rowHeight ", geo.rowHeight);
    logValue("rowWidth ", geo.rowWidth);
    logValue("timestampMultiplier ", geo.timestampMultiplier);
    logValue("numStationsToDisplay ", double(data.numStationsToDisplay));

    const QColor black(0, 0, 0);
    for (std::size_t k = 0; k < layout.rows.size(); ++k) {
        const Layout::Row &row = layout.rows[k];
        g.fillRect(row.fill, QColor::fromRgb(row.colour));
        g.setPen(black);
        g.setFont(layout.rowLabelFont);
        g.drawText(row.labelAt, row.label);
        g.setFont(layout.countFont);
        g.drawText(row.countAt, row.count);
        const TimelineGraphData::BarPicture &pic = data.stationBarPics[k];
        // The image wraps pic.pixels without copying them. Each line is width × 4 bytes (one
        // ARGB32 value per pixel), so pixels must hold width × height values.
        const QImage bar(reinterpret_cast<const uchar *>(pic.pixels.data()), pic.width, pic.height, pic.width * 4,
                         QImage::Format_ARGB32);
        // Drawing into the row.bar rectangle scales the picture to fit that rectangle.
        g.drawImage(row.bar, bar);
    }

    const QColor yellow(255, 255, 0);
    const QColor red(255, 0, 0);
    for (const Layout::BandColumn &c : layout.band) {
        // Yellow is drawn first, so a red bar in the same column paints over it. For example,
        // barHeight 10 fills the 10 pixels just above kBand.
        if (c.daylight) {
            g.setPen(yellow);
            g.drawLine(QPointF(c.x, Layout::kBand), QPointF(c.x, 0));
            g.fillRect(QRectF(c.x, 0, c.width, Layout::kBand), yellow);
        }
        if (layout.redBars) {
            g.setPen(red);
            g.drawLine(QPointF(c.x, Layout::kBand), QPointF(c.x, Layout::kBand - c.barHeight));
            g.fillRect(QRectF(c.x, Layout::kBand - c.barHeight, c.width, c.barHeight), red);
        }
    }

    g.setPen(black);
    g.setFont(layout.hourFont);
    for (const Layout::HourLabel &label : layout.hourLabels) {
        // Hour lines stop at y 20, ten-minute ticks at 25 and minute ticks at 30. Each kind of
        // mark therefore ends 5 pixels further down than the one before, and the hour text sits on
        // a baseline at y 15.
        g.drawLine(QPointF(label.x, Layout::kBand), QPointF(label.x, 20));
        g.drawText(QPointF(label.left, 15), label.text);
    }
    g.setFont(layout.countFont);
    for (double x : layout.tenMinuteTicks)
        g.drawLine(QPointF(x, Layout::kBand), QPointF(x, 25));
    for (double x : layout.minuteTicks)
        g.drawLine(QPointF(x, Layout::kBand), QPointF(x, 30));
}
