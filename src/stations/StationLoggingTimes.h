// StationLoggingTimes: the logging times of one catalogue station as the
// signal-processing library keeps them, for the logging-times window.  It
// holds the station's index, the buffer the library last filled and the
// number of valid entries in it; it makes the row texts and the clipboard
// text and deletes single times by handing the shortened list back to the
// library.
//
// Owned by one TimestampsWindow (each window has its own snapshot); holds no
// widget, so tests drive it over a station table of their own.  UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class BeaconCore;
class StationTable;

class StationLoggingTimes {
public:
    // Properties
    int64_t stationNum = 0;
    std::vector<uint32_t> loggingTimes; // Unix seconds, in the library's order; its size is the capacity
    int64_t numberTimeStamps = 0;       // valid entries at the front of loggingTimes

    // "<city> ID: <id> <kHz> kHz " of the station at `index`.
    static QString title(const StationTable &stations, int64_t index);

    // Refills loggingTimes from the library with the station's capacity (its
    // maxCount) and takes the library's answer as the number of entries.
    // loggingTimes is emptied and numberTimeStamps set to 0 before the call,
    // so an error raised by the call leaves an empty list behind.
    void reload(const StationTable &stations, BeaconCore &core);

    // One text per valid entry, in order: long date, a blank and hh:mm:ss
    // of the Unix time, read as a UTC clock (DateTimeText).
    QStringList rows() const;

    // Removes entry `row` (the later ones move down by one) and hands the
    // remaining list to the library.  False, and nothing done, when `row`
    // is not a valid entry.  The caller reloads afterwards.
    bool deleteTime(int64_t row, BeaconCore &core);

    // Every row followed by the platform's line ending.
    static QString copyText(const QStringList &rows);
};
