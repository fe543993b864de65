#include "charts/CorrelationChart.h"
#include "model/Epoch.h"

#include "charts/CorrelationTable.h"
#include "model/PlainText.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace CorrelationChart {

namespace {

constexpr int kExtraHeight = 20;
const QColor kGrid(0xC0, 0xC0, 0xC0);

QFont namedFont(const QString &family, int pointSize, bool italic)
{
    QFont f(family, pointSize, QFont::Bold, italic);
    f.setStyleHint(family == QLatin1String("Times New Roman") ? QFont::Serif : QFont::SansSerif);
    return f;
}

// The x axis: one label at midnight of each row date, thinned so labels
// keep apart, with a grid line at each.
QCategoryAxis *dateAxis(const std::vector<double> &times, int plotWidth)
{
    auto axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    std::vector<double> dates = times;
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());

    double lo = 0.0, hi = 86400.0;
    if (!dates.empty()) {
        lo = dates.front();
        hi = dates.back();
        if (hi <= lo) { // one date: a day each side, so the point stands inside
            lo -= 86400.0;
            hi += 86400.0;
        }
    }
    axis->setRange(lo, hi);
    axis->setStartValue(lo);

    const int maxLabels = std::max(2, plotWidth / 80);
    const size_t step = std::max<size_t>(1, (dates.size() + size_t(maxLabels) - 1) / size_t(maxLabels));
    for (size_t i = 0; i < dates.size(); i += step)
        axis->append(xLabel(dates[i]), dates[i]);
    return axis;
}

QValueAxis *countAxis(const CorrelationTable &table)
{
    double lo = 0.0, hi = 1.0;
    for (const CorrelationStationClass &s : table.stations)
        for (double y : CorrelationChartData::yValues(s)) {
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    auto axis = new QValueAxis;
    axis->setRange(lo, hi);
    axis->applyNiceNumbers();
    return axis;
}

} // namespace

QString titleText() { return QStringLiteral("Station Correlation"); }

QString xLabel(double secondsSince1904)
{
    const qint64 unix = qint64(std::floor(secondsSince1904 - double(kSecondsFrom1904To1970)));
    const QDateTime t = QDateTime::fromSecsSinceEpoch(unix, Qt::UTC);
    return t.toString(QStringLiteral("MM/dd/yy")) + QStringLiteral("<br>") + t.toString(QStringLiteral("hh:mm:ss"));
}

QChart *build(CorrelationTable &table, int W, int H)
{
    auto chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTheme(QChart::ChartThemeLight);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->resize(W, H + kExtraHeight);
    chart->setPlotAreaBackgroundVisible(false);

    // The title is an item of its own, centred in the strip above the plot
    // area: with a fixed plot area the chart would lay its own title over it.
    auto title = new QGraphicsSimpleTextItem(titleText(), chart);
    title->setFont(namedFont(QStringLiteral("Times New Roman"), 18, true));
    title->setBrush(Qt::black);
    const QRectF titleBox = title->boundingRect();
    title->setPos(std::floor((W - titleBox.width()) / 2), std::max(0.0, std::floor((30 - titleBox.height()) / 2)));

    QCategoryAxis *x = dateAxis(table.timestamps, W - 100);
    QValueAxis *y = countAxis(table);
    const QPen axisLine(Qt::black, 2);
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(x), static_cast<QAbstractAxis *>(y)}) {
        axis->setLinePen(axisLine);
        axis->setGridLineColor(kGrid);
        axis->setGridLineVisible(true);
        axis->setMinorGridLineVisible(false);
        axis->setTitleFont(namedFont(QStringLiteral("Arial"), 12, true));
        axis->setTitleBrush(Qt::black);
        axis->setLabelsColor(Qt::black);
    }
    x->setTitleText(QStringLiteral("Date"));
    y->setTitleText(QStringLiteral("Ln(counts)"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    // One line per station in the table's order, so colours and legend keys
    // follow the station file.
    for (CorrelationStationClass &s : table.stations) {
        auto line = new QLineSeries;
        line->setName(s.name);
        const std::vector<double> ys = CorrelationChartData::yValues(s);
        const size_t n = std::min(ys.size(), table.timestamps.size());
        for (size_t i = 0; i < n; ++i)
            line->append(table.timestamps[i], ys[i]);
        line->setPointsVisible(false);
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        s.dataColor = int64_t(line->color().rgb() & 0xFFFFFFu);
        // The legend reads its labels as markup: a name such as "A<B" or one
        // with a leading blank must show as written.
        for (QLegendMarker *marker : chart->legend()->markers(line))
            marker->setLabel(PlainText::asRichText(s.name));
    }

    QLegend *legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignBottom);
    legend->setFont(namedFont(QStringLiteral("Arial"), 8, false));
    legend->setLabelColor(Qt::black);
    legend->setBackgroundVisible(false);
    legend->detachFromChart();
    // The box is W - 50 wide with its bottom centre at (W / 2, H - 70); its
    // keys stand side by side from its left end.
    const qreal legendWidth = W - 50;
    const qreal legendHeight = 24;
    legend->setGeometry(QRectF(W / 2 - legendWidth / 2, (H - 70) - legendHeight, legendWidth, legendHeight));
    // The legend may insist on a taller box: keep its bottom where it belongs.
    const qreal takenHeight = legend->geometry().height();
    legend->setGeometry(QRectF(W / 2 - legendWidth / 2, (H - 70) - takenHeight, legendWidth, takenHeight));

    chart->setPlotArea(QRectF(70, 30, W - 100, H - 200));
    return chart;
}

QImage render(CorrelationTable &table, int W, int H)
{
    QGraphicsScene scene;
    QChart *chart = build(table, W, H);
    scene.addItem(chart); // the scene owns and deletes it
    scene.setSceneRect(0, 0, W, H + kExtraHeight);
    chart->setPos(0, 0);
    chart->layout()->activate();

    QImage pic(W, H + kExtraHeight, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::white);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(0, 0, W, H + kExtraHeight), QRectF(0, 0, W, H + kExtraHeight));
    p.end();
    return pic;
}

} // namespace CorrelationChart
