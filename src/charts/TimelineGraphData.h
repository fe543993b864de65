// TimelineGraphData: everything the time-line graph of loggings draws, built
// once from the station table and the library's logging times: the rows
// (stations heard at least the minimum count, in table order), the span
// rounded to whole hours and its title, the listener's daylight as runs of
// minute slots, the loggings per minute (only the minutes that have any) and
// one 8192 x 2 bar picture per row with a yellow (day) or blue (night) mark
// for each logging.  Its cost follows the days of the span and the loggings,
// not the minutes: a span of years builds as fast as a day.  Where it is
// drawn, and at what size, is TimelineGraphLayout's.
//
// Owned by one TimelineGraphWindow (a snapshot: reopening the window builds a new
// one).  Holds no widget; the logging times come through a callable, so
// tests script them.  UI thread.
#pragma once

#include "charts/DaylightRuns.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// The time-line graph's figures and painted geometry, at debug level.
Q_DECLARE_LOGGING_CATEGORY(lcTimeline)

class StationTable;

class TimelineGraphData {
public:
    // get_timestamps_for_station: station index, zero-filled buffer, capacity
    // in entries -> entries written.  May throw (a missing library).
    using TimestampSource = std::function<int64_t(int32_t, uint32_t *, int32_t)>;

    struct Inputs {
        const StationTable *stations = nullptr;
        TimestampSource timestamps;
        int64_t minimumCountsToDisplay = 1;
        double ourLat = 0.0;
        double ourLon = 0.0;
        double nowSecondsSince1904 = 0.0; // the current time, UTC, as seconds since 1904
    };

    // 8192 x 2 pixels, 0xAARRGGBB, row after row (both rows always alike).
    struct BarPicture {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        uint32_t pixel(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    };

    static constexpr uint32_t kYellow = 0xFFFFFF00u;
    static constexpr uint32_t kBlue = 0xFF0000FFu;
    static constexpr uint32_t kRowGreyOdd = 0xFFAFAFAFu;  // RGB(175,175,175)
    static constexpr uint32_t kRowGreyEven = 0xFF969696u; // RGB(150,150,150)

    // Builds the data (see the class comment).  Leaves dataReady false and
    // title() empty when the span holds no whole minute (nothing logged).
    // An error of the timestamp source ends it with dataReady false.
    void init(const Inputs &in);
    // The window title that init set; empty until the data is built.
    const QString &title() const { return m_title; }
    // The lines init wrote to the debug log.
    const QStringList &debugLines() const { return m_debug; }

    // Row grey of row k: RGB(175,175,175) for odd k, RGB(150,150,150) for even k.
    uint32_t rowColour(int64_t k) const { return (k % 2) ? stationBackgroundColor1 : stationBackgroundColor2; }

    // Properties
    double firstTimeStamp = 0.0;
    double lastTimeStamp = 0.0;
    double timestampMultiplier = 0.0; // pixels per second of the bar pictures
    std::vector<int64_t> stationsToDisplay;
    std::vector<uint32_t> stationTimes; // logging times of the station read last (Unix seconds)
    double firstDisplayTime = 0.0;
    double lastDisplayTime = 0.0;
    bool dataReady = false;
    int64_t numStationsToDisplay = 0;
    std::vector<BarPicture> stationBarPics;
    int64_t numMinutes = 0;
    int64_t maxNumPerMinute = 0;
    int64_t cacheBarWidth = 8192;
    uint32_t stationBackgroundColor1 = kRowGreyOdd;
    uint32_t stationBackgroundColor2 = kRowGreyEven;

    // A minute slot with loggings of shown stations, and how many.
    struct MinuteCount {
        int64_t slot = 0;
        int64_t loggings = 0;
    };
    // Ascending by slot; slots without loggings are left out.
    std::vector<MinuteCount> loggedMinutes;
    // The listener's daylight, slots 0..numMinutes.
    std::vector<DaylightRuns::Run> listenerDaylight;

    // Loggings of shown stations in slot m (0 outside the span).
    int64_t loggingsInMinute(int64_t m) const;
    // The most loggings in one slot among slots first..last, 0 for none.
    int64_t mostLoggingsIn(int64_t first, int64_t last) const;
    // Height in pixels (0..40) of the red bar of a slot with n loggings.
    double barHeightOf(int64_t n) const;
    double minuteBarHeight(int64_t m) const { return barHeightOf(loggingsInMinute(m)); }
    // Whether the listener has daylight at the start of slot m.
    bool listenerDaylightAt(int64_t m) const { return DaylightRuns::inRuns(listenerDaylight, m); }
    // Whether row k's station has daylight at the start of slot m.
    bool stationDaylight(int64_t k, int64_t m) const;

    // "HH:mm:ss" of t (seconds since 1904, UTC), for the hour labels.
    static QString clockText(double secondsSince1904);
    // t with minutes and seconds set to 0.
    static double wholeHour(double secondsSince1904);

private:
    // Fills stationTimes with station i's times; returns the valid entries (0..capacity).
    int64_t readTimes(const Inputs &in, int64_t i);

    QString m_title;
    QStringList m_debug;
    std::vector<double> m_rowLat, m_rowLon; // each row's station, degrees
};
