// The time-line graph's cost over a span of years: stations heard through an
// evening of a recording from early 2024, then a few seconds of a live run
// near the end of 2026, as a user who decoded both would have them.  Builds
// the graph's data, then paints it twice at the window's first size; prints the
// minutes of the span and the time of each step (smallest and largest of the
// rounds).  --days sets how long after the recording the live run came
// (a day gives an ordinary span for comparison); --png saves the painted graph.
#include "common/bench_tools.h"

#include "StationRows.h"

#include "charts/TimelineGraphData.h"
#include "charts/TimelineGraphLayout.h"
#include "charts/TimelineGraphPainter.h"
#include "model/Epoch.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

uint32_t unixAt(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return uint32_t(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

double secondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

struct Spread {
    double least = 1e300, most = 0;
    void add(double s)
    {
        least = std::min(least, s);
        most = std::max(most, s);
    }
};

} // namespace

int main(int argc, char **argv)
{
    int rows = 11;
    int rounds = 3;
    double days = 1053.0;
    std::string png;
    if (!bench::Options("[--rows N] [--rounds N] [--days D] [--png FILE]")
             .integer("--rows", rows)
             .integer("--rounds", rounds)
             .number("--days", days)
             .word("--png", png)
             .parse(argc, argv))
        return 2;
    QApplication app(argc, argv);

    testsupport::StationRowTable stations;
    std::map<int32_t, std::vector<uint32_t>> times;
    const uint32_t evening = unixAt(2024, 2, 10, 18, 3);
    const uint32_t live = evening + uint32_t(days * 86400.0) + 2287;
    for (int k = 0; k < rows; ++k) {
        testsupport::StationRow s;
        s.kHz = 285.0 + k;
        s.city = "Somewhere";
        s.lat = -60.0 + 12.0 * (k % 11);
        s.lon = -170.0 + 31.0 * k;
        std::vector<uint32_t> &t = times[int32_t(k)];
        for (uint32_t at = evening + uint32_t(k); at < evening + 3 * 3600; at += 23)
            t.push_back(at);
        for (uint32_t at = live; at < live + 5; ++at)
            t.push_back(at);
        s.count = int64_t(t.size());
        const int64_t i = stations.add(s);
        stations.table.setMaxCount(i, s.count);
    }

    TimelineGraphData::Inputs in;
    in.stations = &stations.table;
    in.timestamps = [&times](int32_t i, uint32_t *buf, int32_t capacity) -> int64_t {
        const std::vector<uint32_t> &t = times[i];
        const int32_t n = std::min<int32_t>(capacity, int32_t(t.size()));
        std::copy(t.begin(), t.begin() + n, buf);
        return n;
    };
    in.minimumCountsToDisplay = 1;
    in.ourLat = 40.0;
    in.ourLon = -77.0;
    in.nowSecondsSince1904 = double(live + 60) + double(kSecondsFrom1904To1970);

    Spread build, firstPaint, repaint;
    int64_t minutes = 0;
    for (int r = 0; r < rounds; ++r) {
        TimelineGraphData data;
        auto start = std::chrono::steady_clock::now();
        data.init(in);
        build.add(secondsSince(start));
        minutes = data.numMinutes;
        QImage canvas(1458, 698, QImage::Format_ARGB32_Premultiplied);
        for (Spread *s : {&firstPaint, &repaint}) {
            canvas.fill(Qt::white);
            QPainter g(&canvas);
            start = std::chrono::steady_clock::now();
            const TimelineGraphLayout layout = TimelineGraphLayouts::layOut(
                data, &stations.table, canvas.width(), canvas.height(), g.font(), &canvas);
            TimelineGraphPainter::paint(g, data, layout);
            s->add(secondsSince(start));
        }
        if (!png.empty() && r == 0)
            canvas.save(QString::fromStdString(png));
    }
    std::printf("rows %d, minutes in the span %lld, rounds %d\n", rows, static_cast<long long>(minutes), rounds);
    std::printf("%-12s %10s %10s\n", "step", "least s", "most s");
    std::printf("%-12s %10.4f %10.4f\n", "build", build.least, build.most);
    std::printf("%-12s %10.4f %10.4f\n", "first paint", firstPaint.least, firstPaint.most);
    std::printf("%-12s %10.4f %10.4f\n", "repaint", repaint.least, repaint.most);
    return 0;
}
