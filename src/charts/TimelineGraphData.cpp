#include "charts/TimelineGraphData.h"
#include "model/Epoch.h"

#include "charts/SolarPosition.h"
#include "model/DateTimeText.h"
#include "model/StationTable.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString twoDigits(int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

double TimelineGraphData::wholeHour(double t) { return std::floor(t / 3600.0) * 3600.0; }

QString TimelineGraphData::clockText(double t)
{
    int64_t s = int64_t(std::floor(t)) % 86400;
    if (s < 0)
        s += 86400;
    return twoDigits(s / 3600) + QLatin1Char(':') + twoDigits((s / 60) % 60) + QLatin1Char(':') + twoDigits(s % 60);
}

int64_t TimelineGraphData::readTimes(const Inputs &in, int64_t i)
{
    const int64_t capacity = std::clamp<int64_t>(in.stations->getMaxCount(i), 0, std::numeric_limits<int32_t>::max());
    stationTimes.assign(std::size_t(capacity), 0u);
    const int64_t r = in.timestamps(int32_t(i), stationTimes.data(), int32_t(capacity));
    // An answer beyond the buffer (or below zero) would read memory the
    // library never wrote: only what fits is taken.
    return std::clamp<int64_t>(r, 0, capacity);
}

void TimelineGraphData::init(const Inputs &in)
{
    m_debug.clear();
    // 1.
    cacheBarWidth = 8192;
    firstTimeStamp = in.nowSecondsSince1904;
    lastTimeStamp = 0.0;
    stationsToDisplay.clear();

    // 2. The span covers every station's times, also those that get no row.
    const int64_t numStations = in.stations ? in.stations->numStations() : 0;
    for (int64_t i = 0; i < numStations; ++i) {
        const int64_t r = readTimes(in, i);
        for (int64_t k = 0; k < r; ++k) {
            const double t = double(stationTimes[std::size_t(k)]) + double(kSecondsFrom1904To1970);
            if (t > lastTimeStamp)
                lastTimeStamp = t;
            if (t < firstTimeStamp)
                firstTimeStamp = t;
        }
        if (in.stations->getCount(i) >= in.minimumCountsToDisplay)
            stationsToDisplay.push_back(i);
    }

    // 3. Whole hours; the end is always the next whole hour.
    firstDisplayTime = wholeHour(firstTimeStamp);
    lastDisplayTime = wholeHour(lastTimeStamp) + 3600.0;
    const QString title = QStringLiteral("Graph of DGPS loggings from ")
                          + DateTimeText::longDateAndTimeSince1904(firstDisplayTime) + QStringLiteral(" to ")
                          + DateTimeText::longDateAndTimeSince1904(lastDisplayTime);

    // 4., 5.
    numMinutes = int64_t(std::trunc((lastDisplayTime - firstDisplayTime) / 60.0));
    m_debug.append(QStringLiteral("numMinutes ") + QString::number(numMinutes));
    qDebug().noquote() << m_debug.last();
    if (numMinutes < 1)
        return;

    // 6., 7., 8.
    const std::size_t slotCount = std::size_t(numMinutes + 1);
    msgPerMinute.assign(slotCount, 0.0);
    localDaytimeMinute.assign(slotCount, false);
    numStationsToDisplay = int64_t(stationsToDisplay.size());
    stationTimeInfo.assign(std::size_t(numStationsToDisplay) * slotCount, false);
    const double span = lastDisplayTime - firstDisplayTime;
    timestampMultiplier = double(cacheBarWidth) / span;
    stationBackgroundColor1 = kRowGreyOdd;
    stationBackgroundColor2 = kRowGreyEven;
    stationBarPics.assign(std::size_t(numStationsToDisplay), BarPicture{});
    for (int64_t k = 0; k < numStationsToDisplay; ++k) {
        BarPicture &pic = stationBarPics[std::size_t(k)];
        pic.width = int(cacheBarWidth);
        pic.height = 2;
        pic.pixels.assign(std::size_t(cacheBarWidth) * 2, rowColour(k));
    }

    // 9. One sub-solar point per slot, taken at the slot's first second.
    std::vector<double> rowLat(std::size_t(numStationsToDisplay), 0.0);
    std::vector<double> rowLon(rowLat.size(), 0.0);
    for (int64_t k = 0; k < numStationsToDisplay; ++k) {
        rowLat[std::size_t(k)] = in.stations->getLat(stationsToDisplay[std::size_t(k)]);
        rowLon[std::size_t(k)] = in.stations->getLon(stationsToDisplay[std::size_t(k)]);
    }
    for (int64_t m = 0; m <= numMinutes; ++m) {
        const double t = firstDisplayTime + 60.0 * double(m);
        double sunLat = 0.0, sunLon = 0.0;
        Solar::findSun(t, sunLat, sunLon);
        localDaytimeMinute[std::size_t(m)] = Solar::isDaylight(sunLat, sunLon, in.ourLat, in.ourLon);
        for (int64_t k = 0; k < numStationsToDisplay; ++k)
            stationTimeInfo[std::size_t(k) * slotCount + std::size_t(m)] =
                Solar::isDaylight(sunLat, sunLon, rowLat[std::size_t(k)], rowLon[std::size_t(k)]);
    }

    // 10. Marks and counts from a second read; times outside the span (decoding
    // went on between the reads) are skipped.
    maxNumPerMinute = 0;
    for (int64_t k = 0; k < numStationsToDisplay; ++k) {
        const int64_t st = stationsToDisplay[std::size_t(k)];
        const int64_t r = readTimes(in, st);
        const int64_t c = std::clamp<int64_t>(in.stations->getCount(st), 0, r);
        BarPicture &pic = stationBarPics[std::size_t(k)];
        for (int64_t e = 0; e < c; ++e) {
            const double dt = double(stationTimes[std::size_t(e)]) + double(kSecondsFrom1904To1970) - firstDisplayTime;
            if (dt < 0.0 || dt >= span)
                continue;
            const int64_t m = int64_t(dt / 60.0);
            const int64_t x = std::min<int64_t>(int64_t(dt * timestampMultiplier), cacheBarWidth - 1);
            const uint32_t colour = stationDaylight(k, m) ? kYellow : kBlue;
            pic.pixels[std::size_t(x)] = colour;
            pic.pixels[std::size_t(cacheBarWidth + x)] = colour;
            msgPerMinute[std::size_t(m)] += 1.0;
        }
    }

    // 11., 12.
    for (double n : msgPerMinute)
        if (n > double(maxNumPerMinute))
            maxNumPerMinute = int64_t(n);
    m_title = title;
    dataReady = true;
}

TimelineGraphData::Geometry TimelineGraphData::geometry(double W, double H) const
{
    Geometry g;
    g.rowHeight = (H - 40.0 - 10.0) / double(numStationsToDisplay);
    g.rowWidth = W - 180.0 - 40.0;
    const double span = lastDisplayTime - firstDisplayTime;
    g.timestampMultiplier = span > 0.0 ? g.rowWidth / span : 0.0;
    g.minuteColumnWidth = int64_t(std::floor(60.0 * g.timestampMultiplier + 1.0));
    // The smallest whole number of hours wider than 108 pixels; a canvas
    // with no plot width still steps by at least an hour, so loops end.
    const double step = std::floor(0.03 / g.timestampMultiplier + 1.0);
    g.labelStepHours = (std::isfinite(step) && step >= 1.0) ? int64_t(std::min(step, 1e9)) : 1;
    g.minuteTickStep = g.timestampMultiplier > 0.06 ? 60 : 300;
    return g;
}

double TimelineGraphData::minuteBarHeight(int64_t m) const
{
    if (maxNumPerMinute == 0 || m < 0 || m >= int64_t(msgPerMinute.size()))
        return 0.0;
    return msgPerMinute[std::size_t(m)] * 40.0 / double(maxNumPerMinute);
}

int64_t TimelineGraphData::rowAt(double y) const
{
    if (!(rowHeight > 0.0) || y < 40.0)
        return -1;
    const double k = std::floor((y - 40.0) / rowHeight);
    return k < double(numStationsToDisplay) ? int64_t(k) : -1;
}
