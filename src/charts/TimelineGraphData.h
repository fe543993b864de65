// TimelineGraphData: everything the time-line graph of loggings draws, built
// once from the station table and the library's logging times: the rows
// (stations heard at least the minimum count, in table order), the span
// rounded to whole hours and its title, the listener's and each row's
// daylight per minute, the loggings per minute and one 8192 x 2 bar picture
// per row with a yellow (day) or blue (night) mark for each logging.  It also
// holds the per-paint geometry of the graph, so the window only draws.
//
// Owned by one TimelineGraphWindow (a snapshot: reopening the window builds a new
// one).  Holds no widget; the logging times come through a callable, so
// tests script them.  UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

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
    double timestampMultiplier = 0.0;
    double rowHeight = 0.0;
    double rowWidth = 0.0;
    std::vector<int64_t> stationsToDisplay;
    std::vector<uint32_t> stationTimes; // logging times of the station read last (Unix seconds)
    double firstDisplayTime = 0.0;
    double lastDisplayTime = 0.0;
    bool dataReady = false;
    int64_t numStationsToDisplay = 0;
    std::vector<BarPicture> stationBarPics;
    std::vector<double> msgPerMinute;
    int64_t numMinutes = 0;
    int64_t maxNumPerMinute = 0;
    int64_t cacheBarWidth = 8192;
    std::vector<bool> localDaytimeMinute;
    std::vector<bool> stationTimeInfo; // row k, slot m at k * (numMinutes + 1) + m
    uint32_t stationBackgroundColor1 = kRowGreyOdd;
    uint32_t stationBackgroundColor2 = kRowGreyEven;

    // Per paint: the whole label of each row whose label was shortened to
    // fit, empty for a row shown whole (the canvas's tooltip).
    std::vector<QString> cutRowLabels;
    // The row under canvas point y, or -1 (the top band, below the last row).
    int64_t rowAt(double y) const;

    bool stationDaylight(int64_t k, int64_t m) const { return stationTimeInfo[std::size_t(k * (numMinutes + 1) + m)]; }

    // Geometry of one paint on a canvas of width W and height H.
    struct Geometry {
        double rowHeight = 0.0;           // (H - 50) / rows; infinite with no rows
        double rowWidth = 0.0;            // W - 220
        double timestampMultiplier = 0.0; // pixels per second of the plot area
        int64_t minuteColumnWidth = 0;    // Floor(60 x scale + 1)
        int64_t labelStepHours = 1;       // at least 1
        int64_t minuteTickStep = 300;     // 60 or 300 seconds
    };
    Geometry geometry(double W, double H) const;
    // Height in pixels (0..40) of the red bar of minute slot m.
    double minuteBarHeight(int64_t m) const;

    // "HH:mm:ss" of t (seconds since 1904, UTC), for the hour labels.
    static QString clockText(double secondsSince1904);
    // t with minutes and seconds set to 0.
    static double wholeHour(double secondsSince1904);

private:
    // Fills stationTimes with station i's times; returns the valid entries (0..capacity).
    int64_t readTimes(const Inputs &in, int64_t i);

    QString m_title;
    QStringList m_debug;
};
