// The resource texts shipped in Resources/: the station listing loads with the
// listing rules into a plausible beacon table, and the boundary-line texts
// parse into polylines that lie on US territory.
#include "mainwindow/StationListLoader.h"
#include "model/DGPSStationsClass.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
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
        SCOPED_TRACE(stations->GetCity(i).toStdString());
        EXPECT_GE(stations->GetFrequency(i), 283.0);
        EXPECT_LE(stations->GetFrequency(i), 325.0);
        const double baud = stations->GetBaud(i);
        EXPECT_TRUE(baud == 100.0 || baud == 200.0) << baud;
        EXPECT_FALSE(stations->GetCity(i).isEmpty());
        EXPECT_FALSE(stations->GetCountry(i).isEmpty());
        EXPECT_LE(std::abs(stations->GetLat(i)), 90.0);
        EXPECT_LE(std::abs(stations->GetLon(i)), 180.0);
        EXPECT_FALSE(stations->GetLat(i) == 0.0 && stations->GetLon(i) == 0.0) << "position missing";
        EXPECT_GE(stations->GetRefID1(i), 0);
        EXPECT_LE(stations->GetRefID1(i), 1023);
    }
}

TEST(ShippedResources, BoundaryTextsParseIntoUsPolylines)
{
    struct Case {
        const char *file;
        size_t minPolylines;
    };
    for (const Case &c : {Case{"stateline.txt", 51}, Case{"countyline.txt", 1000}}) {
        SCOPED_TRACE(c.file);
        const QByteArray text = resource(c.file);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.endsWith("END\r"));
        EXPECT_FALSE(text.contains('\n')) << "lines are separated by CR alone";
        EXPECT_LT(text.size(), 10 * 1024 * 1024);

        const std::vector<Polyline> lines = parseBoundaryText(text);
        EXPECT_GE(lines.size(), c.minPolylines);
        size_t outside = 0;
        for (const Polyline &line : lines) {
            EXPECT_GE(line.lat.size(), 2u);
            for (size_t j = 0; j < line.lat.size(); ++j) {
                if (!onUsTerritory(line.lat[j], line.lon[j]))
                    ++outside;
            }
        }
        EXPECT_EQ(outside, 0u);
    }
}
