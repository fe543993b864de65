/*
 * Fills the view black, draws each bin's column, then the green kHz grid on top, so the grid stays
 * visible over tall columns.
 */
#include "sdr/SpectrumPainter.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace SpectrumPainter {

void paint(QPainter &p, const std::uint32_t *bins, int count, int width, int height)
{
    p.fillRect(0, 0, width, height, QColor(0, 0, 0));

    // Unsigned rows: a huge value runs to the bottom edge, never upwards.
    const QColor white(255, 255, 255);
    // Bins beyond the view's width, or columns beyond `count`, are not drawn.
    for (int i = 0; i < count && i < width; ++i) {
        const int rows = int(std::min<std::uint32_t>(bins[i], std::uint32_t(height)));
        if (rows > 0)
            p.fillRect(i, 0, 1, rows, white);
    }

    const QColor green(0, 255, 0);
    QPen pen(green);
    pen.setWidth(1);
    p.setPen(pen);
    // j = -25 gives x = 512 - 25 × 20.48 = 0 and j = 25 gives x = 1024, so the grid is placed for
    // kWidth whatever `width` is passed.
    for (int j = -25; j <= 25; ++j) {
        const double x = 512.0 + j * kPixelsPerKHz;
        p.drawLine(QLineF(x, 0, x, height));
    }
    pen.setWidth(3);
    p.setPen(pen);
    const QFontMetricsF metrics(p.font());
    for (int k = -20; k <= 20; k += 5) {
        const double x = 512.0 + k * kPixelsPerKHz;
        p.drawLine(QLineF(x, 0, x, height));
        // k = -20 labels "285" at x = 102.4, centred on its line and set 10 pixels above the
        // bottom edge.
        const QString label = QString::number(305 + k);
        p.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2.0, height - 10.0), label);
    }
    // Leaves the painter's pen at width 1 after the thick lines.
    pen.setWidth(1);
    p.setPen(pen);
}

} // namespace SpectrumPainter
