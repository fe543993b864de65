// UnidClass: one unidentified station (a header ID heard on a channel where
// no catalogued station matches).  The session keeps the list
// (Session::unids); the unidentified-station window fills it and "Clear All
// Counts" empties it.  Shared by reference between that list, the rows of the
// unidentified-station list and the logging-times windows, so every holder
// sees the times appended later.  Plain data, UI thread.
#pragma once

#include <QList>

class UnidClass {
public:
    double frequency = 0.0;  // kHz, the library's single-precision value widened exactly
    qint64 baud = 0;         // 100 or 200
    qint64 id = 0;           // 10-bit header ID
    QList<double> timestamp; // logging times, Unix seconds, in order of arrival, no duplicates
    bool hide = false;       // the user hid this station
};
