// The correlation chart from the table and the correlation window run by
// the "Correlate From Decodes" command (offscreen).
#include "charts/CorrelationWindow.h"
#include "charts/CorrelationChart.h"
#include "charts/CorrelationTable.h"

#include "ControlLayout.h"
#include "TempAppFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QDir>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPointer>
#include <QTreeWidget>

#include <cmath>
#include <memory>
#include <set>

using testsupport::writeFile;

namespace {

// The chart's dates only prove something far from UTC: the zone the tests
// are registered with must be the one they run in, headless.
TEST(CorrelationWindowEnvironment, RunsHeadlessUnderTheRegisteredZone)
{
    EXPECT_EQ(qEnvironmentVariable("TZ").toStdString(), "America/St_Johns");
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(), "offscreen");
}

// Three chosen stations follow a comment line; " Beta" keeps its leading blank in every text the
// tests compare, and Gamma has a single count of 1, so its line lies flat on 0.
const QByteArray kStations = "# chosen\n"
                             "764,305,200,Alpha\n"
                             "765,287.5,100, Beta\n"
                             "766,300,100,Gamma\n";
// The dates come in the order 3, 1, 2, 4, so the expected rows and points only hold if the table
// sorts them. The four days are consecutive, so each point's x is day1 plus 86400 times its index,
// and Gamma appears on 03-01 alone.
const QByteArray kStats = "2021-03-03\t764\t305\t200\t150\n"
                          "2021-03-03\t765\t287.5\t100\t20\n"
                          "2021-03-01\t764\t305\t200\t400\n"
                          "2021-03-01\t765\t287.5\t100\t1\n"
                          "2021-03-01\t766\t300\t100\t1\n"
                          "2021-03-02\t764\t305\t200\t50\n"
                          "2021-03-02\t765\t287.5\t100\t3\n"
                          "2021-03-04\t764\t305\t200\t900\n"
                          "2021-03-04\t765\t287.5\t100\t60\n";

// The temporary directory is removed when this function returns, so both files must be read inside
// correlate; the returned table carries only what was parsed. The outcome is not checked here; the
// callers check the table's contents instead.
CorrelationTable tableOf(const QByteArray &stations, const QByteArray &stats)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("s.txt"), stations);
    writeFile(dir.filePath("c.txt"), stats);
    CorrelationTable t;
    t.correlate(dir.filePath("c.txt"), dir.filePath("s.txt"));
    return t;
}

// The chart's series order is kept, because the tests match line k with station k.
std::vector<QLineSeries *> linesOf(QChart *chart)
{
    std::vector<QLineSeries *> out;
    for (QAbstractSeries *s : chart->series())
        out.push_back(qobject_cast<QLineSeries *>(s));
    return out;
}

// The texts the legend draws, in the order of its keys (left to right).
QStringList legendTexts(QChart *chart)
{
    // Activating the layout first gives the legend's items their current positions before they are
    // read.
    QLegend *legend = chart->legend();
    if (QGraphicsLayout *layout = legend->layout())
        layout->activate();
    std::vector<std::pair<qreal, QString>> found;
    const QList<QGraphicsItem *> children = legend->childItems();
    std::vector<QGraphicsItem *> pending(children.begin(), children.end());
    // The legend is walked as a whole tree, since the text items sit below the marker items rather
    // than directly under the legend. Hidden texts are skipped.
    while (!pending.empty()) {
        QGraphicsItem *item = pending.back();
        pending.pop_back();
        if (auto text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            found.emplace_back(text->mapToScene(0, 0).x(), text->toPlainText());
        for (QGraphicsItem *child : item->childItems())
            pending.push_back(child);
    }
    // Sorting by scene x puts the texts in drawn left-to-right order, whatever the order of the
    // item tree.
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto &f : found)
        out << f.second;
    return out;
}

// Only the low 24 bits are compared, so alpha is ignored; dataColor is kept as 0xRRGGBB. Only
// exact matches count, so blended edge pixels add nothing.
int pixelsOf(const QImage &pic, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            n += (pic.pixel(x, y) & 0xFFFFFFu) == (rgb & 0xFFFFFFu);
    return n;
}

} // namespace

TEST(CorrelationChartTest, OneLinePerStationOfLnCountsAtMidnightOfEachRow)
{
    CorrelationTable table = tableOf(kStations, kStats);
    std::unique_ptr<QChart> chart(CorrelationChart::build(table, 1099, 874));

    // Exactly one title item is expected. Its bottom must lie above y 30, the top of the plot
    // area, and it is centred on 549.5, half of 1099.
    int titles = 0;
    for (QGraphicsItem *item : chart->childItems())
        if (auto text = dynamic_cast<QGraphicsSimpleTextItem *>(item); text && text->text() == "Station Correlation") {
            ++titles;
            EXPECT_LT(text->mapRectToScene(text->boundingRect()).bottom(), 30.0);
            EXPECT_NEAR(text->mapRectToScene(text->boundingRect()).center().x(), 549.5, 1.0);
        }
    EXPECT_EQ(titles, 1);
    // The chart is 20 pixels taller than the requested 874. The plot area leaves 70 on the left
    // and 30 on the right (70 + 999 + 30 = 1099), and 894 - 704 = 190 below it for the axis labels
    // and the legend.
    EXPECT_EQ(chart->size(), QSizeF(1099, 894));
    EXPECT_EQ(chart->plotArea(), QRectF(70, 30, 999, 674));
    const std::vector<QLineSeries *> lines = linesOf(chart.get());
    ASSERT_EQ(lines.size(), 3u);

    // Names and legend keys in the order of the station file, each in its line's colour.
    const QList<QLegendMarker *> markers = chart->legend()->markers();
    ASSERT_EQ(markers.size(), 3);
    std::set<int64_t> colours;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(lines[k]->name(), table.stations[k].name);
        // The colour recorded on each station must be its line's RGB, because the window's pixel
        // check relies on that value.
        EXPECT_EQ(table.stations[k].dataColor, int64_t(lines[k]->color().rgb() & 0xFFFFFF));
        colours.insert(table.stations[k].dataColor);
        EXPECT_FALSE(lines[k]->pointsVisible());
    }
    // Three entries in the set proves the three lines have distinct colours.
    EXPECT_EQ(colours.size(), 3u);
    EXPECT_EQ(legendTexts(chart.get()), QStringList({"Alpha", " Beta", "Gamma"}));
    // The legend lies inside the chart, below the plot and centred under it.
    const QRectF legend = chart->legend()->geometry();
    const QRectF whole(QPointF(0, 0), chart->size());
    EXPECT_TRUE(whole.contains(legend)) << legend.x() << ", " << legend.y() << " " << legend.width() << " x "
                                        << legend.height();
    EXPECT_GE(legend.top(), chart->plotArea().bottom());
    EXPECT_NEAR(legend.center().x(), whole.center().x(), 1.0);

    // Rows in date order; y is ln(count), 0 for 0 and 1.
    const double day1 = CorrelationDates::secondsSince1904(2021, 3, 1);
    // Rows are in date order. Alpha is ln of 400, 50, 150 and 900. Beta's first count is 1 and ln
    // 1 = 0. Gamma has 1 on day one and no line on the other days, so it reads 0 every time.
    const std::vector<std::vector<double>> expectedY = {
        {std::log(400.0), std::log(50.0), std::log(150.0), std::log(900.0)},
        {0.0, std::log(3.0), std::log(20.0), std::log(60.0)},
        {0.0, 0.0, 0.0, 0.0}, // counts 1, 0, 0, 0: flat on 0
    };
    for (size_t k = 0; k < 3; ++k) {
        const QList<QPointF> pts = lines[k]->points();
        ASSERT_EQ(pts.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(pts[i].x(), day1 + 86400.0 * i);
            EXPECT_DOUBLE_EQ(pts[i].y(), expectedY[k][size_t(i)]);
        }
    }

    // The x labels: month/day/two-digit year over 00:00:00, whatever the time zone.
    auto *x = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    // Every label shows 00:00:00 even under a zone whose offset is not a whole hour, so the labels
    // are not shifted into local time.
    EXPECT_EQ(x->categoriesLabels(), QStringList({"03/01/21<br>00:00:00", "03/02/21<br>00:00:00",
                                                  "03/03/21<br>00:00:00", "03/04/21<br>00:00:00"}));
    EXPECT_EQ(x->titleText(), "Date");
    EXPECT_EQ(chart->axes(Qt::Vertical).value(0)->titleText(), "Ln(counts)");
}

TEST(CorrelationChartTest, LegendDrawsStationNamesAsWritten)
{
    // Names from the user's file that markup would eat or reshape.
    const QByteArray stations = "764,305,200,A<B C\n"
                                "765,287.5,100,  Two  blanks\n"
                                "766,300,100,Tom & <b>Jerry</b>\n";
    // The legend must show these names exactly as parsed, with "<", "&", tags and doubled blanks
    // intact.
    CorrelationTable table = tableOf(stations, kStats);
    ASSERT_EQ(table.stations.size(), 3u);
    std::unique_ptr<QChart> chart(CorrelationChart::build(table, 1099, 874));
    EXPECT_EQ(legendTexts(chart.get()),
              QStringList({table.stations[0].name, table.stations[1].name, table.stations[2].name}));
    EXPECT_EQ(table.stations[0].name, "A<B C");
    EXPECT_EQ(table.stations[1].name, "  Two  blanks");
}

TEST(CorrelationChartTest, SingleRowEmptyTableAndNoStations)
{
    // With one statistics row, each station's line has exactly one point.
    CorrelationTable one = tableOf(kStations, "2021-03-01\t764\t305\t200\t20\n");
    std::unique_ptr<QChart> chart(CorrelationChart::build(one, 1099, 874));
    for (QLineSeries *line : linesOf(chart.get()))
        EXPECT_EQ(line->count(), 1);

    // Empty statistics still give one empty series per station, and rendering still yields a 1099
    // x 894 picture.
    CorrelationTable empty = tableOf(kStations, "");
    chart.reset(CorrelationChart::build(empty, 1099, 874));
    EXPECT_EQ(linesOf(chart.get()).size(), 3u);
    for (QLineSeries *line : linesOf(chart.get()))
        EXPECT_EQ(line->count(), 0);
    EXPECT_EQ(CorrelationChart::render(empty, 1099, 874).size(), QSize(1099, 894));

    // With no stations there are no series at all, yet rendering still returns a picture.
    CorrelationTable none = tableOf("# none\n", "2021-03-01\t764\t305\t200\t20\n");
    chart.reset(CorrelationChart::build(none, 1099, 874));
    EXPECT_TRUE(chart->series().isEmpty());
    EXPECT_FALSE(CorrelationChart::render(none, 1099, 874).isNull());
}

TEST(CorrelationWindowTest, CommandFillsTheListAndDrawsTheChart)
{
    // The command reads its two files by these fixed names from the application folder.
    testsupport::TempAppFolders folders;
    const QDir app(folders.appFolder());
    writeFile(app.filePath("stations_to_correlate.txt"), kStations);
    writeFile(app.filePath("count_statistics.txt"), kStats);

    // QPointer becomes null once the window is deleted, which the final check uses.
    QPointer<CorrelationWindow> w = CorrelationWindow::correlateFromDecodes();
    ASSERT_TRUE(w);
    // Only one window exists at a time: existing() and showWindow() both return the window the
    // command made.
    EXPECT_EQ(CorrelationWindow::existing(), w.data());
    EXPECT_EQ(CorrelationWindow::showWindow(), w.data()); // the same one, brought to the front
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Untitled");
    EXPECT_TRUE(testsupport::controlsFitWithoutOverlap(w->chartCanvas->parentWidget()));
    EXPECT_LT(w->chartCanvas->geometry().right(), w->countsTable->geometry().left()) << "the chart, then the counts";

    QTreeWidget *list = w->countsTable;
    ASSERT_EQ(list->columnCount(), 4);
    QStringList heads;
    for (int c = 0; c < 4; ++c)
        heads << list->headerItem()->text(c);
    EXPECT_EQ(heads, QStringList({"Date", "Alpha", " Beta", "Gamma"}));
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // Rows are in date order, and a station with no line on a date shows 0.
    const QStringList expectedRows = {"2021-03-01|400|1|1", "2021-03-02|50|3|0", "2021-03-03|150|20|0",
                                      "2021-03-04|900|60|0"};
    for (int r = 0; r < 4; ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << list->topLevelItem(r)->text(c);
        EXPECT_EQ(cells.join('|'), expectedRows[r]);
    }

    // The chart: 20 pixels taller than the canvas, each line drawn in the
    // colour the window recorded for its station.
    const QImage pic = w->pic();
    ASSERT_EQ(pic.size(), QSize(1099, 894));
    EXPECT_EQ(pic.depth(), 32);
    for (const CorrelationStationClass &s : w->stations())
        EXPECT_GT(pixelsOf(pic, QRgb(s.dataColor)), 30) << s.name.toStdString();
    // The pictures are saved for inspection, and the save itself must succeed.
    EXPECT_TRUE(pic.save(QStringLiteral(CORRELATION_PICTURE_DIR "/correlation_chart.png")));

    // The canvas shows the picture from its top-left corner.
    const QImage shown = w->chartCanvas->grab().toImage();
    // A single pixel inside both images is enough to show the canvas is drawn from its top-left
    // corner, without an offset.
    EXPECT_EQ(shown.pixel(500, 400) & 0xFFFFFF, pic.pixel(500, 400) & 0xFFFFFF);
    EXPECT_TRUE(w->grab().save(QStringLiteral(CORRELATION_PICTURE_DIR "/correlation_window.png")));

    // A further run without statistics: the headings of this run, no rows, no chart.
    ASSERT_TRUE(QFile::remove(app.filePath("count_statistics.txt")));
    CorrelationWindow::correlateFromDecodes();
    EXPECT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(w->pic().isNull());

    // No station file: nothing changes.
    ASSERT_TRUE(QFile::remove(app.filePath("stations_to_correlate.txt")));
    writeFile(app.filePath("count_statistics.txt"), kStats);
    w->correlateStationDecodes(app.filePath("count_statistics.txt"), app.filePath("stations_to_correlate.txt"));
    EXPECT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->topLevelItemCount(), 0);

    // Closing discards the window; the next command makes a new one.
    w->close();
    // The window's deletion is deferred; delivering the pending DeferredDelete events lets it
    // happen here, so both the QPointer and existing() read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(CorrelationWindow::existing(), nullptr);
}
