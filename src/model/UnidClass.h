// UnidClass: one unidentified station (a header ID heard on a channel where
// no catalogued station matches).  The application object keeps the list
// (App().unids); the unidentified-station window fills it and "Clear All
// Counts" empties it.  Plain data, UI thread.
#pragma once

#include <QList>

class UnidClass {
public:
    double frequency = 0.0;   // kHz
    qint64 baud = 0;          // 100 or 200
    qint64 id = 0;            // 10-bit header ID
    QList<double> timestamp;  // logging times, seconds since 1904
    bool hide = false;
};
