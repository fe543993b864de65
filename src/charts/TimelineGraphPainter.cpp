#include "charts/TimelineGraphPainter.h"

#include "charts/TimelineGraphData.h"
#include "model/NumberPattern.h"
#include "model/StationTable.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLabelMargin = 180.0;
constexpr double kCountMargin = 40.0;
constexpr double kBand = 40.0;

void logValue(const char *name, double v)
{
    qDebug().noquote() << QString::fromLatin1(name) + QString::number(v, 'g', 15);
}

// Height of `text` laid out on one line.
double textHeight(const QFontMetricsF &fm, const QString &text)
{
    return fm.boundingRect(QRectF(0, 0, 99999, 99999), Qt::AlignLeft | Qt::TextSingleLine, text).height();
}

} // namespace

TimelineGraphPainter::RowLabels TimelineGraphPainter::fitRowLabels(QFont font, const QStringList &labels, double room,
                                                                   QPaintDevice *device)
{
    RowLabels out;
    font.setBold(false);
    for (out.pointSize = kRowLabelPoints; out.pointSize > kSmallestRowLabelPoints; --out.pointSize) {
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

double TimelineGraphPainter::hourLabelLeft(double x, double textWidth, double canvasWidth)
{
    const double centred = x - textWidth / 2;
    return std::max(0.0, std::min(centred, canvasWidth - textWidth));
}

void TimelineGraphPainter::paint(QPainter &g, TimelineGraphData &data, const StationTable *stations, int width,
                                 int height)
{
    if (data.numMinutes < 1)
        return;
    const double W = width;
    const double H = height;
    const TimelineGraphData::Geometry geo = data.geometry(W, H);
    data.rowHeight = geo.rowHeight;
    data.rowWidth = geo.rowWidth;
    data.timestampMultiplier = geo.timestampMultiplier;
    logValue("g.Height ", H);
    logValue("g.Width ", W);
    logValue("rowHeight ", data.rowHeight);
    logValue("rowWidth ", data.rowWidth);
    logValue("timestmapMultiplier ", data.timestampMultiplier);
    logValue("numStationsToDisplay ", double(data.numStationsToDisplay));

    const double scale = data.timestampMultiplier;
    const double first = data.firstDisplayTime;
    const double last = data.lastDisplayTime;

    // Rows.  The labels share one size at which the widest fits left of the
    // plot area; a label too long even at the smallest size is shortened, and
    // its whole text is kept for the canvas's tooltip.
    QStringList wholeLabels;
    for (int64_t k = 0; k < data.numStationsToDisplay; ++k) {
        const int64_t st = data.stationsToDisplay[std::size_t(k)];
        wholeLabels.append(stations ? NumberPattern::format(stations->getFrequency(st), u"###.0") + QLatin1Char(' ')
                                          + QString::fromUtf8(stations->getCity(st))
                                    : QString());
    }
    const RowLabels labels = fitRowLabels(g.font(), wholeLabels, kRowLabelRoom, g.device());
    data.cutRowLabels.assign(std::size_t(wholeLabels.size()), QString());
    QFont plain = g.font();
    plain.setBold(false);
    plain.setPointSize(12);
    QFont labelFont = plain;
    labelFont.setPointSize(labels.pointSize);
    const QFontMetricsF fm(plain, g.device());
    const QFontMetricsF lfm(labelFont, g.device());
    for (int64_t k = 0; k < data.numStationsToDisplay; ++k) {
        const double y = kBand + double(k) * data.rowHeight;
        g.fillRect(QRectF(0, y, kLabelMargin + data.rowWidth + kCountMargin, data.rowHeight),
                   QColor::fromRgb(data.rowColour(k)));
        g.setPen(QColor(0, 0, 0));
        const QString &label = labels.texts[int(k)];
        if (label != wholeLabels[int(k)])
            data.cutRowLabels[std::size_t(k)] = wholeLabels[int(k)];
        g.setFont(labelFont);
        g.drawText(QPointF(0, y + data.rowHeight / 2 + textHeight(lfm, label) / 4), label);
        g.setFont(plain);
        const int64_t st = data.stationsToDisplay[std::size_t(k)];
        const QString count = QString::number(stations ? stations->getCount(st) : 0);
        const double countLeft = kLabelMargin + data.rowWidth + kCountMargin - fm.horizontalAdvance(count);
        g.drawText(QPointF(countLeft, y + data.rowHeight / 2 + textHeight(fm, count) / 4), count);
        const TimelineGraphData::BarPicture &pic = data.stationBarPics[std::size_t(k)];
        const QImage bar(reinterpret_cast<const uchar *>(pic.pixels.data()), pic.width, pic.height, pic.width * 4,
                         QImage::Format_ARGB32);
        g.drawImage(QRectF(kLabelMargin, y, data.rowWidth, data.rowHeight), bar);
    }

    // Top band: daylight at the listener, loggings per minute.
    const double w = double(geo.minuteColumnWidth);
    const QColor yellow(255, 255, 0);
    const QColor red(255, 0, 0);
    for (int64_t m = 0; m <= data.numMinutes; ++m) {
        const double x = kLabelMargin + double(m) * 60.0 * scale;
        if (data.localDaytimeMinute[std::size_t(m)]) {
            g.setPen(yellow);
            g.drawLine(QPointF(x, kBand), QPointF(x, 0));
            g.fillRect(QRectF(x, 0, w, kBand), yellow);
        }
        if (data.maxNumPerMinute > 0) {
            const double b = data.minuteBarHeight(m);
            g.setPen(red);
            g.drawLine(QPointF(x, kBand), QPointF(x, kBand - b));
            g.fillRect(QRectF(x, kBand - b, w, b), red);
        }
    }

    // Hour labels.
    g.setPen(QColor(0, 0, 0));
    QFont bold = plain;
    bold.setBold(true);
    bold.setPointSize(16);
    g.setFont(bold);
    const QFontMetricsF bfm(bold, g.device());
    const double labelStep = double(geo.labelStepHours) * 3600.0;
    for (double t = first; t <= last; t += labelStep) {
        const double x = kLabelMargin + (t - first) * scale;
        g.drawLine(QPointF(x, kBand), QPointF(x, 20));
        const QString text = TimelineGraphData::clockText(t);
        // Centred on its line, but kept whole at the canvas's ends.
        g.drawText(QPointF(hourLabelLeft(x, bfm.horizontalAdvance(text), W), 15), text);
    }
    g.setFont(plain);

    // Ten-minute ticks, then minute (or five-minute) ticks.
    for (double t = first; t <= last; t += 600.0) {
        const double x = kLabelMargin + (t - first) * scale;
        g.drawLine(QPointF(x, kBand), QPointF(x, 25));
    }
    const double tick = double(geo.minuteTickStep);
    for (double t = first; t <= last; t += tick) {
        const double x = kLabelMargin + (t - first) * scale;
        g.drawLine(QPointF(x, kBand), QPointF(x, 30));
    }
}
