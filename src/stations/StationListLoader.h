// StationListLoader: builds the station table that the decoder identifies
// stations against, from the shipped listing ("kHz;Baud;ID;RefID1;RefID2;
// City;Country;Lat;Lon", lines ended by CR) or from the user's own list
// "dgps_station_list.txt" beside the application ("ID;RefID1;RefID2;kHz;
// Baud;Lat;Lon;City;Country", lines ended by CR, LF or CR LF), leaving out
// the cities the user ignores.
//
// Plain functions: the application calls them at start-up, on the UI thread
// (StationTableStartup), then shows the count and hands the table's block to
// the library.
// The table never receives more records than its block holds, nor a text
// longer than its 49-byte fields; lines with fewer than nine fields, or whose
// frequency field holds no number (a heading), are skipped.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class StationTable;

class StationListLoader {
public:
    // What one load did with the lines it read.
    struct Report {
        int stored = 0;   // stations written into the table
        int ignored = 0;  // left out because the city is on the ignore list
        int skipped = 0;  // fewer than nine fields
        int overflow = 0; // complete stations beyond the table's capacity, not stored
    };

    static constexpr int kMaxStations = 921; // records in the 140000-byte block
    static constexpr int kMaxTextBytes = 49; // city and country, before the NUL byte
    static const QString kUserListFileName;  // "dgps_station_list.txt"

    // A new table over a fresh zero-filled block, numStations 0.  The block
    // stays where it is for the object's life, so its address can be given
    // to the library.
    static std::unique_ptr<StationTable> createTable();

    // The shipped listing: only the pieces before the last CR are read, so a
    // text with LF line ends alone yields no station.  Appends to `stations`.
    static Report loadListing(const QByteArray &text, const QStringList &ignoreList, StationTable &stations);

    // The user's list: every line, the last one also without a line end.
    static Report loadUserList(const QByteArray &text, const QStringList &ignoreList, StationTable &stations);

    // The bytes of "dgps_station_list.txt" in `applicationFolder`; none when
    // there is no such file, or when it cannot be read (logged; the shipped
    // listing is used then).
    static std::optional<QByteArray> readUserList(const QString &applicationFolder);

    // "loaded custom station list with N entries.", and how many stations
    // beyond the table's capacity were left out when there were any.
    static QString userListLoadedMessage(int64_t numStations, int leftOut = 0);

    // True when any non-empty entry, lower-cased, occurs in the lower-cased city.
    static bool stationInIgnoreList(const QString &city, const QStringList &ignoreList);
};
