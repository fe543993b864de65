/*
 * Builds the time-line graph's data in two passes over the station table. The first pass reads
 * every station's logging times through the timestamp source to find the span and choose the rows.
 * The second pass reads the rows' stations again to mark their bar pictures and collect loggings
 * per minute slot. readTimes refills the one shared stationTimes buffer on each call, so each
 * read's entries are used before the next read. The span is rounded out to whole hours, and
 * everything after that is measured in minute slots from firstDisplayTime, which the later queries
 * answer from.
 */
#include "charts/TimelineGraphData.h"
#include "model/Epoch.h"

#include "model/DateTimeText.h"
#include "model/StationTable.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES="mdgps.charts.timeline.debug=true"): the graph's figures.
Q_LOGGING_CATEGORY(lcTimeline, "mdgps.charts.timeline", QtWarningMsg)

namespace {

// Pads with a leading zero to two digits, so 5 gives "05"; wider values are not cut.
QString twoDigits(int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

// Example: 7265.0 (02:01:05) floors to 2 hours, giving 7200.0.
double TimelineGraphData::wholeHour(double t) { return std::floor(t / 3600.0) * 3600.0; }

QString TimelineGraphData::clockText(double t)
{
    // In C++ the remainder of a negative value is negative, so a day is added back: -1 becomes
    // 86399, which prints as 23:59:59.
    int64_t s = int64_t(std::floor(t)) % 86400;
    if (s < 0)
        s += 86400;
    return twoDigits(s / 3600) + QLatin1Char(':') + twoDigits((s / 60) % 60) + QLatin1Char(':') + twoDigits(s % 60);
}

int64_t TimelineGraphData::readTimes(const Inputs &in, int64_t i)
{
    // The table's maximum is clamped so that the buffer size and the int32 capacity passed to the
    // source agree.
    const int64_t capacity = std::clamp<int64_t>(in.stations->getMaxCount(i), 0, std::numeric_limits<int32_t>::max());
    stationTimes.assign(std::size_t(capacity), 0u);
    // An exception from the source propagates out of init.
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
    // Because the start begins at now, the span's start never lies after the current time. With no
    // loggings, lastTimeStamp stays 0 and the span comes out negative, which the minute check
    // turns away.
    firstTimeStamp = in.nowSecondsSince1904;
    lastTimeStamp = 0.0;
    stationsToDisplay.clear();

    // 2. The span covers every station's times, also those that get no row.
    const int64_t numStations = in.stations ? in.stations->numStations() : 0;
    for (int64_t i = 0; i < numStations; ++i) {
        const int64_t r = readTimes(in, i);
        for (int64_t k = 0; k < r; ++k) {
            // The library's times are Unix seconds; the offset moves them to seconds since 1904,
            // the scale of the display times.
            const double t = double(stationTimes[std::size_t(k)]) + double(kSecondsFrom1904To1970);
            if (t > lastTimeStamp)
                lastTimeStamp = t;
            if (t < firstTimeStamp)
                firstTimeStamp = t;
        }
        // Rows keep table order, and a station below the minimum still widened the span above.
        if (in.stations->getCount(i) >= in.minimumCountsToDisplay)
            stationsToDisplay.push_back(i);
    }

    // 3. Whole hours; the end is always the next whole hour.
    firstDisplayTime = wholeHour(firstTimeStamp);
    // Example: a first logging at 10:20 and a last at 12:05 give 10:00 to 13:00, which is 180
    // minutes; a last logging at exactly 12:00 still ends the span at 13:00.
    lastDisplayTime = wholeHour(lastTimeStamp) + 3600.0;
    const QString title = QStringLiteral("Graph of DGPS loggings from ")
                          + DateTimeText::longDateAndTimeSince1904(firstDisplayTime) + QStringLiteral(" to ")
                          + DateTimeText::longDateAndTimeSince1904(lastDisplayTime);

    // 4., 5.
    numMinutes = int64_t(std::trunc((lastDisplayTime - firstDisplayTime) / 60.0));
    m_debug.append(QStringLiteral("numMinutes ") + QString::number(numMinutes));
    qCDebug(lcTimeline).noquote() << m_debug.last();
    // Returns before the title and dataReady are set.
    if (numMinutes < 1)
        return;

    // 6., 7., 8.
    numStationsToDisplay = int64_t(stationsToDisplay.size());
    const double span = lastDisplayTime - firstDisplayTime;
    // For a span of 10800 s, 8192 / 10800 is about 0.759 pixels per second, so a minute takes
    // about 45 pixels.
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

    // 9. The listener's daylight by runs; each row's only where it has a mark.
    listenerDaylight = DaylightRuns::daylightRuns(firstDisplayTime, numMinutes + 1, in.ourLat, in.ourLon);
    // Each row's position is kept for stationDaylight, which this pass and later queries both use.
    m_rowLat.assign(std::size_t(numStationsToDisplay), 0.0);
    m_rowLon.assign(m_rowLat.size(), 0.0);
    for (int64_t k = 0; k < numStationsToDisplay; ++k) {
        m_rowLat[std::size_t(k)] = in.stations->getLat(stationsToDisplay[std::size_t(k)]);
        m_rowLon[std::size_t(k)] = in.stations->getLon(stationsToDisplay[std::size_t(k)]);
    }

    // 10. Marks and counts from a second read; times outside the span (decoding
    // went on between the reads) are skipped.
    std::vector<int64_t> markedSlots;
    for (int64_t k = 0; k < numStationsToDisplay; ++k) {
        const int64_t st = stationsToDisplay[std::size_t(k)];
        const int64_t r = readTimes(in, st);
        // Only the first count entries are marked, and never more than this read returned.
        const int64_t c = std::clamp<int64_t>(in.stations->getCount(st), 0, r);
        BarPicture &pic = stationBarPics[std::size_t(k)];
        // Loggings come oldest first, many in one minute: the slot's daylight is
        // kept until the slot changes.
        int64_t lastSlot = -1;
        bool daylight = false;
        for (int64_t e = 0; e < c; ++e) {
            const double dt = double(stationTimes[std::size_t(e)]) + double(kSecondsFrom1904To1970) - firstDisplayTime;
            if (dt < 0.0 || dt >= span)
                continue;
            // Since the span is whole hours and dt stays below it, m stays below numMinutes.
            const int64_t m = int64_t(dt / 60.0);
            if (m != lastSlot) {
                lastSlot = m;
                daylight = stationDaylight(k, m);
            }
            // The clamp keeps rounding at the span's end from writing past column 8191; the second
            // pixel row starts at cacheBarWidth.
            const int64_t x = std::min<int64_t>(int64_t(dt * timestampMultiplier), cacheBarWidth - 1);
            const uint32_t colour = daylight ? kYellow : kBlue;
            pic.pixels[std::size_t(x)] = colour;
            pic.pixels[std::size_t(cacheBarWidth + x)] = colour;
            markedSlots.push_back(m);
        }
    }
    // Sorting groups equal slots, so one pass counts them: slots 3, 7, 3 become {3, 2} and {7, 1}.
    std::sort(markedSlots.begin(), markedSlots.end());
    loggedMinutes.clear();
    for (int64_t m : markedSlots) {
        if (loggedMinutes.empty() || loggedMinutes.back().slot != m)
            loggedMinutes.push_back({m, 0});
        ++loggedMinutes.back().loggings;
    }

    // 11., 12.
    maxNumPerMinute = 0;
    for (const MinuteCount &n : loggedMinutes)
        maxNumPerMinute = std::max(maxNumPerMinute, n.loggings);
    m_title = title;
    dataReady = true;
}

bool TimelineGraphData::stationDaylight(int64_t k, int64_t m) const
{
    return DaylightRuns::daylightAt(firstDisplayTime, m, m_rowLat[std::size_t(k)], m_rowLon[std::size_t(k)]);
}

int64_t TimelineGraphData::loggingsInMinute(int64_t m) const { return mostLoggingsIn(m, m); }

int64_t TimelineGraphData::mostLoggingsIn(int64_t first, int64_t last) const
{
    // Finds the first logged slot at or after `first` by binary search; only slots that have
    // loggings are walked.
    auto it = std::lower_bound(loggedMinutes.begin(), loggedMinutes.end(), first,
                               [](const MinuteCount &n, int64_t slot) { return n.slot < slot; });
    int64_t most = 0;
    for (; it != loggedMinutes.end() && it->slot <= last; ++it)
        most = std::max(most, it->loggings);
    return most;
}

double TimelineGraphData::barHeightOf(int64_t n) const
{
    // Without any loggings the height is 0, with no division by zero; otherwise, for example, 5
    // loggings against a busiest 10 give 20 pixels.
    if (maxNumPerMinute == 0)
        return 0.0;
    return double(n) * 40.0 / double(maxNumPerMinute);
}
