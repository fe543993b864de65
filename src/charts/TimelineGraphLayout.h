// TimelineGraphLayout: where everything of the time-line graph goes on a
// canvas of a given size, worked out before anything is drawn: the scale,
// each row's band, label (shortened to fit, its whole text kept for the
// tooltip), count (read anew from the station table) and bar rectangle, the
// columns of the top band (the listener's daylight and the loggings per
// minute), the hour labels and the ticks.  TimelineGraphPainter draws a
// layout as it is; the canvas's tooltip reads the layout of its current
// size, so it never depends on a paint.
//
// The top band keeps what one column per minute slot drew, in that order,
// without drawing each: where a minute is narrower than a pixel, every pixel
// column gets one column of the band whose colours are those the minutes
// falling in it would have left (yellow when any of them had daylight, red
// as high as the busiest of them from the last one with daylight on, since
// a later daylight minute paints over the red of earlier ones).  Ticks that
// would fall in one pixel column are drawn once.  So a layout costs the
// canvas's width and the rows, whatever the span.
//
// A value made by layOut(); plain functions, UI thread (font metrics).
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPaintDevice;
class StationTable;
class TimelineGraphData;

struct TimelineGraphLayout {
    static constexpr double kLabelMargin = 180.0; // frequency and city, left of the plot
    static constexpr double kCountMargin = 40.0;  // counts, right of the plot
    static constexpr double kBand = 40.0;         // daylight, loggings and time axis, above the rows
    static constexpr double kBottomMargin = 10.0;
    // Room for a row label ("305.0 Hoek van Holland") left of the plot area.
    static constexpr double kRowLabelRoom = 176.0;
    // The row labels' size: 12 points, down to 9 when the widest label needs it.
    static constexpr int kRowLabelPoints = 12;
    static constexpr int kSmallestRowLabelPoints = 9;

    // Scale of a canvas of width W and height H.
    struct Geometry {
        double rowHeight = 0.0;           // (H - 50) / rows; infinite with no rows
        double rowWidth = 0.0;            // W - 220
        double timestampMultiplier = 0.0; // pixels per second of the plot area
        int64_t minuteColumnWidth = 0;    // Floor(60 x scale + 1)
        int64_t labelStepHours = 1;       // at least 1
        int64_t minuteTickStep = 300;     // 60 or 300 seconds
    };
    static Geometry geometry(const TimelineGraphData &data, double W, double H);

    struct Row {
        QRectF fill;        // the row's grey, the canvas's whole width
        uint32_t colour = 0;
        QString label;      // as drawn
        QString wholeLabel; // the whole label when `label` is shortened, else empty
        QPointF labelAt;    // baseline start
        QString count;
        QPointF countAt;
        QRectF bar; // the bar picture, scaled into it
    };
    // One column of the top band, drawn as a minute slot is: a yellow line and
    // rectangle when daylight, then a red line and rectangle of barHeight.
    struct BandColumn {
        double x = 0.0;
        double width = 0.0;
        bool daylight = false;
        double barHeight = 0.0;
    };
    struct HourLabel {
        double x = 0.0;    // its tick
        double left = 0.0; // the text's left edge
        QString text;
    };

    int width = 0;
    int height = 0;
    Geometry geo;
    bool empty = true; // no whole minute in the data: nothing to draw
    QFont rowLabelFont, countFont, hourFont;
    std::vector<Row> rows;
    std::vector<BandColumn> band;
    bool redBars = false; // some minute has loggings
    std::vector<HourLabel> hourLabels;
    std::vector<double> tenMinuteTicks; // x of each
    std::vector<double> minuteTicks;    // x of each (one or five minutes apart)

    // The row under canvas point y, or -1 (the top band, below the last row).
    int64_t rowAt(double y) const;
    // The whole label of the row at this canvas point when it is shown
    // shortened, else empty (the canvas's tooltip).
    QString labelToolTip(QPointF canvasPoint) const;
};

namespace TimelineGraphLayouts {

// The layout of `data` on a canvas W x H whose text starts from `font`
// measured on `device`; counts and labels read from `stations` (none: empty
// texts, counts 0).
TimelineGraphLayout layOut(const TimelineGraphData &data, const StationTable *stations, int W, int H,
                           const QFont &font, QPaintDevice *device);

// The row labels as drawn: the size at which the widest fits `room` (the
// smallest size when none does), and each label, shortened with an ellipsis
// where it still does not fit.
struct RowLabels {
    int pointSize = TimelineGraphLayout::kRowLabelPoints;
    QStringList texts;
};
RowLabels fitRowLabels(QFont font, const QStringList &labels, double room, QPaintDevice *device);

// Left edge of an hour label of `textWidth` centred on x, moved inward so
// that it stays whole on a canvas `canvasWidth` wide.
double hourLabelLeft(double x, double textWidth, double canvasWidth);

// x of ticks every `stepSeconds` from the span's start to its end, one in
// each pixel column they reach (a line at x fills column floor(x)).
std::vector<double> ticks(double first, double last, double stepSeconds, double scale);

// The band's columns (see the class comment).
std::vector<TimelineGraphLayout::BandColumn> bandColumns(const TimelineGraphData &data,
                                                         const TimelineGraphLayout::Geometry &geo);

} // namespace TimelineGraphLayouts
