#include "charts/TimelineGraphLayout.h"

#include "charts/TimelineGraphData.h"
#include "model/NumberPattern.h"
#include "model/StationTable.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

using Layout = TimelineGraphLayout;

// Height of `text` laid out on one line.
double textHeight(const QFontMetricsF &fm, const QString &text)
{
    return fm.boundingRect(QRectF(0, 0, 99999, 99999), Qt::AlignLeft | Qt::TextSingleLine, text).height();
}

} // namespace

TimelineGraphLayout::Geometry TimelineGraphLayout::geometry(const TimelineGraphData &data, double W, double H)
{
    Geometry g;
    g.rowHeight = (H - kBand - kBottomMargin) / double(data.numStationsToDisplay);
    g.rowWidth = W - kLabelMargin - kCountMargin;
    const double span = data.lastDisplayTime - data.firstDisplayTime;
    g.timestampMultiplier = span > 0.0 ? g.rowWidth / span : 0.0;
    g.minuteColumnWidth = int64_t(std::floor(60.0 * g.timestampMultiplier + 1.0));
    // The smallest whole number of hours wider than 108 pixels; a canvas
    // with no plot width still steps by at least an hour, so loops end.
    const double step = std::floor(0.03 / g.timestampMultiplier + 1.0);
    g.labelStepHours = (std::isfinite(step) && step >= 1.0) ? int64_t(std::min(step, 1e9)) : 1;
    g.minuteTickStep = g.timestampMultiplier > 0.06 ? 60 : 300;
    return g;
}

int64_t TimelineGraphLayout::rowAt(double y) const
{
    if (!(geo.rowHeight > 0.0) || y < kBand)
        return -1;
    const double k = std::floor((y - kBand) / geo.rowHeight);
    return k < double(rows.size()) ? int64_t(k) : -1;
}

QString TimelineGraphLayout::labelToolTip(QPointF canvasPoint) const
{
    if (canvasPoint.x() >= kLabelMargin)
        return QString();
    const int64_t k = rowAt(canvasPoint.y());
    return k >= 0 ? rows[std::size_t(k)].wholeLabel : QString();
}

namespace TimelineGraphLayouts {

RowLabels fitRowLabels(QFont font, const QStringList &labels, double room, QPaintDevice *device)
{
    RowLabels out;
    font.setBold(false);
    for (out.pointSize = Layout::kRowLabelPoints; out.pointSize > Layout::kSmallestRowLabelPoints; --out.pointSize) {
        font.setPointSize(out.pointSize);
        const QFontMetricsF fm(font, device);
        double widest = 0.0;
        for (const QString &label : labels)
            widest = std::max(widest, fm.horizontalAdvance(label));
        if (widest <= room)
            break;
    }
    font.setPointSize(out.pointSize);
    const QFontMetricsF fm(font, device);
    for (const QString &label : labels)
        out.texts.append(fm.horizontalAdvance(label) <= room ? label : fm.elidedText(label, Qt::ElideRight, room));
    return out;
}

double hourLabelLeft(double x, double textWidth, double canvasWidth)
{
    const double centred = x - textWidth / 2;
    return std::max(0.0, std::min(centred, canvasWidth - textWidth));
}

std::vector<double> ticks(double first, double last, double stepSeconds, double scale)
{
    const auto xAt = [&](int64_t j) { return Layout::kLabelMargin + double(j) * stepSeconds * scale; };
    if (!(scale > 0.0) || !(stepSeconds > 0.0) || last < first)
        return {Layout::kLabelMargin};
    // Tick j is at first + j x step (whole seconds, exact in a double).
    const int64_t count = int64_t(std::floor((last - first) / stepSeconds));
    std::vector<double> out;
    int64_t j = 0;
    while (j <= count) {
        const double x = xAt(j);
        out.push_back(x);
        // The first later tick in a column of its own.
        const double nextColumn = std::floor(x) + 1.0;
        const double estimate = std::ceil((nextColumn - Layout::kLabelMargin) / (stepSeconds * scale));
        int64_t k = std::max<int64_t>(j + 1, int64_t(std::min(estimate, double(count + 1))));
        while (k > j + 1 && xAt(k - 1) >= nextColumn)
            --k;
        while (k <= count && xAt(k) < nextColumn)
            ++k;
        j = k;
    }
    return out;
}

std::vector<Layout::BandColumn> bandColumns(const TimelineGraphData &data, const Layout::Geometry &geo)
{
    std::vector<Layout::BandColumn> out;
    const double scale = geo.timestampMultiplier;
    const int64_t n = data.numMinutes;
    if (!(scale > 0.0) || n < 1)
        return out; // no plot width
    const double perMinute = 60.0 * scale;
    const auto xOf = [&](int64_t m) { return Layout::kLabelMargin + double(m) * 60.0 * scale; };

    if (perMinute >= 1.0) {
        // A pixel or more per minute: one column per slot.
        out.reserve(std::size_t(n + 1));
        for (int64_t m = 0; m <= n; ++m)
            out.push_back({xOf(m), double(geo.minuteColumnWidth), data.listenerDaylightAt(m), data.minuteBarHeight(m)});
        return out;
    }

    // Several minutes per pixel.  A slot's rectangle fills column round(x) and
    // its lines column floor(x): pixel column p is painted by the slots whose
    // x lies in [p - 0.5, p + 1), and the last of them to paint it decides.
    const auto firstAtOrAfter = [&](double target) {
        const double estimate = std::ceil((target - Layout::kLabelMargin) / perMinute);
        int64_t m = int64_t(std::clamp(estimate, 0.0, double(n + 1)));
        while (m > 0 && xOf(m - 1) >= target)
            --m;
        while (m <= n && xOf(m) < target)
            ++m;
        return m;
    };
    const int64_t firstColumn = int64_t(std::floor(xOf(0))) - 1;
    const int64_t lastColumn = int64_t(std::floor(xOf(n))) + 1;
    out.reserve(std::size_t(lastColumn - firstColumn + 1));
    for (int64_t p = firstColumn; p <= lastColumn; ++p) {
        const int64_t lo = firstAtOrAfter(double(p) - 0.5);
        const int64_t hi = firstAtOrAfter(double(p) + 1.0) - 1;
        if (hi < lo)
            continue;
        const int64_t lastDay = DaylightRuns::lastDaylightAtOrBefore(data.listenerDaylight, hi);
        const bool daylight = lastDay >= lo;
        // The red that survives: from the last daylight slot on (its yellow
        // covered every red before it), or of them all at night.
        const int64_t from = daylight ? lastDay : lo;
        out.push_back({double(p), 1.0, daylight, data.barHeightOf(data.mostLoggingsIn(from, hi))});
    }
    return out;
}

TimelineGraphLayout layOut(const TimelineGraphData &data, const StationTable *stations, int W, int H,
                           const QFont &font, QPaintDevice *device)
{
    Layout out;
    out.width = W;
    out.height = H;
    if (data.numMinutes < 1)
        return out;
    out.empty = false;
    out.geo = Layout::geometry(data, W, H);
    const Layout::Geometry &geo = out.geo;

    // Rows.  The labels share one size at which the widest fits left of the
    // plot area; a label too long even at the smallest size is shortened, and
    // its whole text is kept for the tooltip.
    QStringList wholeLabels;
    for (int64_t k = 0; k < data.numStationsToDisplay; ++k) {
        const int64_t st = data.stationsToDisplay[std::size_t(k)];
        wholeLabels.append(stations ? NumberPattern::format(stations->getFrequency(st), u"###.0") + QLatin1Char(' ')
                                          + QString::fromUtf8(stations->getCity(st))
                                    : QString());
    }
    const RowLabels labels = fitRowLabels(font, wholeLabels, Layout::kRowLabelRoom, device);
    out.countFont = font;
    out.countFont.setBold(false);
    out.countFont.setPointSize(12);
    out.rowLabelFont = out.countFont;
    out.rowLabelFont.setPointSize(labels.pointSize);
    const QFontMetricsF fm(out.countFont, device);
    const QFontMetricsF lfm(out.rowLabelFont, device);
    out.rows.resize(std::size_t(data.numStationsToDisplay));
    for (int64_t k = 0; k < data.numStationsToDisplay; ++k) {
        Layout::Row &row = out.rows[std::size_t(k)];
        const double y = Layout::kBand + double(k) * geo.rowHeight;
        row.fill = QRectF(0, y, Layout::kLabelMargin + geo.rowWidth + Layout::kCountMargin, geo.rowHeight);
        row.colour = data.rowColour(k);
        row.label = labels.texts[int(k)];
        if (row.label != wholeLabels[int(k)])
            row.wholeLabel = wholeLabels[int(k)];
        row.labelAt = QPointF(0, y + geo.rowHeight / 2 + textHeight(lfm, row.label) / 4);
        const int64_t st = data.stationsToDisplay[std::size_t(k)];
        row.count = QString::number(stations ? stations->getCount(st) : 0);
        const double countLeft =
            Layout::kLabelMargin + geo.rowWidth + Layout::kCountMargin - fm.horizontalAdvance(row.count);
        row.countAt = QPointF(countLeft, y + geo.rowHeight / 2 + textHeight(fm, row.count) / 4);
        row.bar = QRectF(Layout::kLabelMargin, y, geo.rowWidth, geo.rowHeight);
    }

    // Top band: daylight at the listener, loggings per minute.
    out.band = bandColumns(data, geo);
    out.redBars = data.maxNumPerMinute > 0;

    // Hour labels, then ten-minute and minute (or five-minute) ticks.
    const double first = data.firstDisplayTime;
    const double last = data.lastDisplayTime;
    const double scale = geo.timestampMultiplier;
    out.hourFont = out.countFont;
    out.hourFont.setBold(true);
    out.hourFont.setPointSize(16);
    const QFontMetricsF bfm(out.hourFont, device);
    const double labelStep = double(geo.labelStepHours) * 3600.0;
    for (double t = first; t <= last; t += labelStep) {
        const double x = Layout::kLabelMargin + (t - first) * scale;
        const QString text = TimelineGraphData::clockText(t);
        // Centred on its line, but kept whole at the canvas's ends.
        out.hourLabels.push_back({x, hourLabelLeft(x, bfm.horizontalAdvance(text), W), text});
        if (!(scale > 0.0))
            break; // no plot width: every label would stand at its start
    }
    out.tenMinuteTicks = ticks(first, last, 600.0, scale);
    out.minuteTicks = ticks(first, last, double(geo.minuteTickStep), scale);
    return out;
}

} // namespace TimelineGraphLayouts
