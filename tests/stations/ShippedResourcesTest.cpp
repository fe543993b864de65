// The resource texts shipped in Resources/: the station listing loads with the
// listing rules into a plausible beacon table, the boundary-line texts parse
// into polylines (the county lines on US territory, the map's lines around
// the listed stations worldwide), and the sample user list holds listed
// stations in the user's format.
#include "model/StationTable.h"
#include "stations/StationListLoader.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

QByteArray resource(const char *name)
{
    QFile f(QStringLiteral(MDGPS_SOURCE_RESOURCES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

struct Polyline {
    std::vector<double> lat;
    std::vector<double> lon;
};

// Reads a boundary-line text independently of the map code: lines split at
// CR only, the piece after the last CR ignored, START/END in any case, a point
// line is "lon lat" with the two texts split at blanks.
std::vector<Polyline> parseBoundaryText(const QByteArray &text)
{
    std::vector<Polyline> lines;
    QList<QByteArray> pieces = text.split('\r');
    pieces.removeLast();
    bool open = false;
    Polyline current;
    for (const QByteArray &piece : pieces) {
        const QByteArray upper = piece.toUpper();
        if (upper == "START") {
            current = Polyline();
            open = true;
        } else if (upper == "END") {
            if (open)
                lines.push_back(current);
            open = false;
        } else if (open) {
            const QList<QByteArray> parts = piece.split(' ');
            current.lon.push_back(parts.value(0).toDouble());
            current.lat.push_back(parts.value(1).toDouble());
        }
    }
    return lines;
}

// Mainland, Alaska (the Aleutians reach past 180 degrees), Hawaii, Puerto Rico,
// the Virgin Islands, Guam, the Northern Marianas and American Samoa.
bool onUsTerritory(double lat, double lon)
{
    if (lat < -15.0 || lat > 72.0)
        return false;
    return (lon >= -180.0 && lon <= -64.0) || (lon >= 144.0 && lon <= 180.0);
}

} // namespace

TEST(ShippedResources, StationListingLoadsAsBeaconTable)
{
    const QByteArray text = resource("DGPSSTATIONLISTING.TXT");
    ASSERT_FALSE(text.isEmpty());
    ASSERT_TRUE(text.endsWith("\r\n")) << "the last station must be followed by a line end";
    EXPECT_FALSE(text.contains("\n\n")) << "no blank lines";

    auto stations = StationListLoader::createTable();
    const StationListLoader::Report report = StationListLoader::loadListing(text, {}, *stations);
    const int64_t n = stations->numStations();
    EXPECT_GT(n, 200);
    EXPECT_EQ(report.skipped, 0) << "every shipped line is a complete station";
    EXPECT_EQ(report.overflow, 0);
    EXPECT_EQ(n, text.count("\r\n"));

    for (int64_t i = 0; i < n; ++i) {
        SCOPED_TRACE(stations->getCity(i).toStdString());
        EXPECT_GE(stations->getFrequency(i), 283.0);
        EXPECT_LE(stations->getFrequency(i), 325.0);
        const double baud = stations->getBaud(i);
        EXPECT_TRUE(baud == 100.0 || baud == 200.0) << baud;
        EXPECT_FALSE(stations->getCity(i).isEmpty());
        EXPECT_FALSE(stations->getCountry(i).isEmpty());
        EXPECT_LE(std::abs(stations->getLat(i)), 90.0);
        EXPECT_LE(std::abs(stations->getLon(i)), 180.0);
        EXPECT_FALSE(stations->getLat(i) == 0.0 && stations->getLon(i) == 0.0) << "position missing";
        EXPECT_GE(stations->getRefID1(i), 0);
        EXPECT_LE(stations->getRefID1(i), 1023);
    }
}

TEST(ShippedResources, BoundaryTextsAreWellFormed)
{
    for (const char *file : {"stateline.txt", "countyline.txt"}) {
        SCOPED_TRACE(file);
        const QByteArray text = resource(file);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.endsWith("END\r"));
        EXPECT_FALSE(text.contains('\n')) << "lines are separated by CR alone";
        EXPECT_LT(text.size(), 10 * 1024 * 1024);
        for (const Polyline &line : parseBoundaryText(text)) {
            EXPECT_GE(line.lat.size(), 2u);
            for (size_t j = 0; j < line.lat.size(); ++j) {
                EXPECT_LE(std::abs(line.lat[j]), 90.0);
                EXPECT_LE(std::abs(line.lon[j]), 180.0);
            }
        }
    }
    // The county lines stay on US territory.
    size_t outside = 0;
    for (const Polyline &line : parseBoundaryText(resource("countyline.txt")))
        for (size_t j = 0; j < line.lat.size(); ++j)
            outside += !onUsTerritory(line.lat[j], line.lon[j]);
    EXPECT_EQ(outside, 0u);
}

// The map's lines reach every coast the listing has stations on, and keep
// the US state borders.
TEST(ShippedResources, StateLinesCoverTheStatesAndTheListedStationsWorldwide)
{
    const std::vector<Polyline> lines = parseBoundaryText(resource("stateline.txt"));
    ASSERT_GT(lines.size(), 51u);

    // The Utah-Colorado border (109.05 W from 37 to 41 N) is a state line only.
    size_t fourCorners = 0;
    // Points on a one-degree grid, for the distance search below.
    std::map<std::pair<int, int>, std::vector<std::pair<double, double>>> grid;
    for (const Polyline &line : lines)
        for (size_t j = 0; j < line.lat.size(); ++j) {
            if (std::abs(line.lon[j] + 109.05) < 0.01 && line.lat[j] > 37.2 && line.lat[j] < 40.8)
                ++fourCorners;
            grid[{int(std::floor(line.lat[j])), int(std::floor(line.lon[j]))}].emplace_back(line.lat[j], line.lon[j]);
        }
    EXPECT_GE(fourCorners, 2u);

    const auto kmBetween = [](double lat1, double lon1, double lat2, double lon2) {
        constexpr double kRad = 3.14159265358979 / 180.0;
        const double a =
            std::pow(std::sin((lat2 - lat1) * kRad / 2), 2)
            + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::pow(std::sin((lon2 - lon1) * kRad / 2), 2);
        return 2 * 6371.0 * std::asin(std::min(1.0, std::sqrt(a)));
    };
    const QByteArray listing = resource("DGPSSTATIONLISTING.TXT");
    auto stations = StationListLoader::createTable();
    StationListLoader::loadListing(listing, {}, *stations);
    ASSERT_GT(stations->numStations(), 300);

    // Beacons stand on coasts and rivers: nearly all of them within 250 km of
    // a line (a few lie on islets too small for the map, or at odd positions).
    int near = 0, outsideUs = 0, nearOutsideUs = 0;
    for (int64_t i = 0; i < stations->numStations(); ++i) {
        const double lat = stations->getLat(i), lon = stations->getLon(i);
        double best = 1e9;
        for (int dLat = -3; dLat <= 3; ++dLat)
            for (int dLon = -4; dLon <= 4; ++dLon) {
                const auto cell = grid.find({int(std::floor(lat)) + dLat, int(std::floor(lon)) + dLon});
                if (cell == grid.end())
                    continue;
                for (const auto &p : cell->second)
                    best = std::min(best, kmBetween(lat, lon, p.first, p.second));
            }
        const bool isNear = best <= 250.0;
        near += isNear;
        if (!onUsTerritory(lat, lon)) {
            ++outsideUs;
            nearOutsideUs += isNear;
        }
    }
    EXPECT_GT(outsideUs, 150);
    EXPECT_GE(near, stations->numStations() * 97 / 100);
    EXPECT_GE(nearOutsideUs, outsideUs * 97 / 100);
}

TEST(ShippedResources, SampleStationListHoldsListedStationsInTheUsersFormat)
{
    const QByteArray sample = resource("dgps_station_list_sample.txt");
    ASSERT_FALSE(sample.isEmpty());
    auto mine = StationListLoader::createTable();
    const StationListLoader::Report report = StationListLoader::loadUserList(sample, {}, *mine);
    EXPECT_EQ(report.skipped, 0);
    EXPECT_GE(report.stored, 5);
    EXPECT_EQ(report.stored, sample.count('\n'));

    // Each one is a station of the shipped listing, field for field.
    auto listed = StationListLoader::createTable();
    StationListLoader::loadListing(resource("DGPSSTATIONLISTING.TXT"), {}, *listed);
    for (int64_t i = 0; i < mine->numStations(); ++i) {
        SCOPED_TRACE(mine->getCity(i).toStdString());
        bool found = false;
        for (int64_t j = 0; j < listed->numStations() && !found; ++j)
            found = listed->getCity(j) == mine->getCity(i) && listed->getCountry(j) == mine->getCountry(i)
                    && listed->getID(j) == mine->getID(i) && listed->getRefID1(j) == mine->getRefID1(i)
                    && listed->getRefID2(j) == mine->getRefID2(i) && listed->getFrequency(j) == mine->getFrequency(i)
                    && listed->getBaud(j) == mine->getBaud(i) && listed->getLat(j) == mine->getLat(i)
                    && listed->getLon(j) == mine->getLon(i);
        EXPECT_TRUE(found);
    }
}
