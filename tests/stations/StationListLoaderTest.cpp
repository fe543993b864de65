// StationListLoader: line splitting of the two list formats, the ignore list,
// skipped lines, the table's capacity and text widths, and field mapping.
#include "stations/StationListLoader.h"
#include "model/StationTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Chooses which loader `load` calls, so one case table covers both the listing and the user-list
// layouts.
enum class Kind { Listing, UserList };

// One listing line / user-list line for a city, without line end.
QByteArray listingLine(const QByteArray &city, const QByteArray &khz = "304.5")
{
    // Listing layout, nine fields: kHz;baud;ID;RefID1;RefID2;city;country;lat;lon. Every number is
    // the same for each city, so cases differ only in the city and the checks can expect the
    // country Canada.
    return khz + ";200;7;12;13;" + city + ";Canada;44.5;-63.25";
}
QByteArray userLine(const QByteArray &city, const QByteArray &khz = "304.5")
{
    // User-list layout of the same station: ID;RefID1;RefID2;kHz;baud;lat;lon;city;country.
    return "7;12;13;" + khz + ";200;44.5;-63.25;" + city + ";Canada";
}

// Gives n CR LF ended listing lines with the cities City0 to City(n-1), so the overflow test can
// tell which line was the last one kept.
QByteArray manyListingLines(int n)
{
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += listingLine("City" + QByteArray::number(i)) + "\r\n";
    return text;
}

// One loader run. `cities` lists what must be stored, in table order. The counts default to 0, so
// most cases name only their cities. Overflow is expected to stay 0 in every case.
struct Case {
    const char *name;
    Kind kind;
    QByteArray text;
    QStringList ignore;
    std::vector<QByteArray> cities; // stored, in table order
    int skipped = 0;
    int ignored = 0;
};

StationListLoader::Report load(Kind kind, const QByteArray &text, const QStringList &ignore, StationTable &stations)
{
    return kind == Kind::Listing ? StationListLoader::loadListing(text, ignore, stations)
                                 : StationListLoader::loadUserList(text, ignore, stations);
}

} // namespace

TEST(StationListLoader, LinesIgnoreListAndSkippedLines)
{
    const QByteArray a = listingLine("Alpha"), b = listingLine("Bravo"), c = listingLine("Charlie");
    const QByteArray ua = userLine("Alpha"), ub = userLine("Bravo"), uc = userLine("Charlie");
    // In the listing, CR LF and CR alone give the same stations, LF-only text stores nothing and
    // the piece after the last CR is not read. The user list ends lines at CR, LF or CR LF and
    // reads an unended last line. Blank lines and lines of fewer than nine fields count as
    // skipped: the heading case stores 3 and skips the blank line and "304;200;1".
    const std::vector<Case> cases = {
        {"listing CR LF", Kind::Listing, a + "\r\n" + b + "\r\n", {}, {"Alpha", "Bravo"}},
        {"listing CR only", Kind::Listing, a + "\r" + b + "\r", {}, {"Alpha", "Bravo"}},
        {"listing LF only holds no CR", Kind::Listing, a + "\n" + b + "\n", {}, {}},
        {"listing line after last CR not read", Kind::Listing, a + "\r\n" + b, {}, {"Alpha"}},
        {"listing empty", Kind::Listing, "", {}, {}},
        // A heading of nine fields is a line like any other: its frequency
        // reads as 0 and it is stored.
        {"listing heading and short lines",
         Kind::Listing,
         "kHz;Baud;ID;RefID1;RefID2;City;Country;Lat;Lon\r\n" + a + "\r\n\r\n304;200;1\r\n" + b + "\r\n",
         {},
         {"City", "Alpha", "Bravo"},
         2},
        {"listing extra fields dropped", Kind::Listing, a + ";extra;fields\r\n", {}, {"Alpha"}},
        {"user list CR, LF and CR LF, last line unended",
         Kind::UserList,
         ua + "\r" + ub + "\n" + uc + "\r\n" + userLine("Delta"),
         {},
         {"Alpha", "Bravo", "Charlie", "Delta"}},
        {"user list blank lines and heading",
         Kind::UserList,
         "ID;RefID1;RefID2;kHz;Baud;Lat;Lon;City;Country\n\n" + ua + "\r\n\r\n",
         {},
         {"City", "Alpha"},
         2},
        {"user list nothing usable", Kind::UserList, "just a note\n", {}, {}, 1},
        {"ignore is a case-blind substring of the city",
         Kind::Listing,
         listingLine("Portsmouth") + "\r\n" + listingLine("NEWPORT") + "\r\n" + listingLine("Cape Race") + "\r\n"
             + listingLine("Port Angeles") + "\r\n" + listingLine("Sandy Hook") + "\r\n",
         {"port"},
         {"Cape Race", "Sandy Hook"},
         0,
         3},
        {"ignore entry with trailing blank",
         Kind::UserList,
         userLine("Portsmouth") + "\n" + userLine("Port Angeles") + "\n",
         {"PORT "},
         {"Portsmouth"},
         0,
         1},
        {"empty ignore entry matches nothing; only the city is tested",
         Kind::Listing,
         listingLine("Alpha") + "\r\n",
         {"", "canada", "304"},
         {"Alpha"}},
    };

    // Each case gets a fresh table, so rows and counts never carry over from the case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto stations = StationListLoader::createTable();
        const StationListLoader::Report r = load(c.kind, c.text, c.ignore, *stations);
        // Asserted rather than expected, so a wrong count ends the case before the loop reads rows
        // by index.
        ASSERT_EQ(stations->numStations(), int64_t(c.cities.size()));
        EXPECT_EQ(r.stored, int(c.cities.size()));
        EXPECT_EQ(r.skipped, c.skipped);
        EXPECT_EQ(r.ignored, c.ignored);
        EXPECT_EQ(r.overflow, 0);
        for (size_t i = 0; i < c.cities.size(); ++i) {
            EXPECT_EQ(stations->getCity(int64_t(i)), c.cities[i]) << "record " << i;
            // "City" is the stored heading line. Its kHz text reads as 0, and its country field is
            // the literal "Country".
            if (c.cities[i] == "City") {
                EXPECT_EQ(stations->getFrequency(int64_t(i)), 0.0);
                EXPECT_EQ(stations->getCountry(int64_t(i)), QByteArray("Country"));
            } else {
                EXPECT_EQ(stations->getCountry(int64_t(i)), QByteArray("Canada"));
            }
        }
    }
}

TEST(StationListLoader, FieldsOfBothLayouts)
{
    struct Row {
        Kind kind;
        QByteArray line;
    };
    // The same station in both layouts, with the number rules at their edges.
    const Row rows[] = {
        {Kind::Listing, "287.3;100;12.9;-3.7;abc; Bay City ;Country X;-33.5;151.25;x\r\n"},
        {Kind::UserList, "12.9;-3.7;abc;287.3;100;-33.5;151.25; Bay City ;Country X;x"},
    };
    for (const Row &row : rows) {
        auto stations = StationListLoader::createTable();
        load(row.kind, row.line, {}, *stations);
        ASSERT_EQ(stations->numStations(), 1);
        // The frequency is compared with 287.3 rounded to float, so the table keeps it in single
        // precision.
        EXPECT_EQ(stations->getFrequency(0), double(287.3f));
        EXPECT_EQ(stations->getBaud(0), 100.0);
        // ID "12.9" gives 12 and RefID1 "-3.7" gives -3, so fractions are cut toward zero. RefID2
        // "abc" reads as 0 and does not make the line skipped.
        EXPECT_EQ(stations->getID(0), 12);
        EXPECT_EQ(stations->getRefID1(0), -3);
        EXPECT_EQ(stations->getRefID2(0), 0);
        // The blanks around the city are kept, and the trailing x field is dropped in both
        // layouts.
        EXPECT_EQ(stations->getCity(0), QByteArray(" Bay City "));
        EXPECT_EQ(stations->getCountry(0), QByteArray("Country X"));
        EXPECT_EQ(stations->getLat(0), -33.5);
        EXPECT_EQ(stations->getLon(0), 151.25);
    }
}

TEST(StationListLoader, NeverWritesBeyondTheTable)
{
    // More stations than the block holds: the first 921 are kept, the rest counted.
    auto stations = StationListLoader::createTable();
    const StationListLoader::Report r = StationListLoader::loadListing(manyListingLines(1000), {}, *stations);
    // 1000 lines against the table's limit: the expectations tie kMaxStations to 921, and the
    // other 79 lines are only counted as overflow.
    EXPECT_EQ(stations->numStations(), StationListLoader::kMaxStations);
    EXPECT_EQ(r.stored, 921);
    EXPECT_EQ(r.overflow, 79);
    // The last row kept is City920, so the earliest lines in the text are the ones stored.
    EXPECT_EQ(stations->getCity(920), QByteArray("City920"));

    // Over-long texts are cut to 49 bytes, never inside a UTF-8 character,
    // and leave the neighbouring fields alone.
    const QByteArray city = QByteArray(48, 'c') + "\xc3\xb6" + "tail"; // ö across byte 49
    const QByteArray country = QByteArray(49, 'k') + "more";
    auto longTexts = StationListLoader::createTable();
    StationListLoader::loadUserList("7;12;13;304.5;200;44.5;-63.25;" + city + ";" + country, {}, *longTexts);
    ASSERT_EQ(longTexts->numStations(), 1);
    EXPECT_EQ(longTexts->getCity(0), QByteArray(48, 'c'));
    EXPECT_EQ(longTexts->getCountry(0), QByteArray(49, 'k'));
    // Lat shows that cutting the texts left the number fields of the same record alone.
    EXPECT_EQ(longTexts->getLat(0), 44.5);
    // The test reads records from 8 bytes into the block, with the country at offset 70 of the
    // record. The byte right after its 49 text bytes must be the NUL.
    const unsigned char *record = longTexts->memoryBlock->data() + 8;
    EXPECT_EQ(record[70 + 49], 0) << "country keeps its NUL inside its field";
    EXPECT_EQ(record[120 - 1], 0);
}

TEST(StationListLoader, UserListFileAndMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With no dgps_station_list.txt in the folder, readUserList gives no value rather than an
    // empty text.
    EXPECT_FALSE(StationListLoader::readUserList(dir.path()).has_value());

    QFile f(QDir(dir.path()).filePath("dgps_station_list.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(userLine("Alpha"));
    f.close();
    const auto text = StationListLoader::readUserList(dir.path());
    ASSERT_TRUE(text.has_value());
    // The file's bytes come back unchanged, with no line end added.
    EXPECT_EQ(*text, userLine("Alpha"));

    EXPECT_EQ(StationListLoader::userListLoadedMessage(0), QString("loaded custom station list with 0 entries."));
    EXPECT_EQ(StationListLoader::userListLoadedMessage(312), QString("loaded custom station list with 312 entries."));
    // A second count adds a sentence naming how many stations were left out and the table's limit
    // of 921.
    EXPECT_EQ(StationListLoader::userListLoadedMessage(921, 79),
              QString("loaded custom station list with 921 entries. 79 more stations were left out: the table holds "
                      "at most 921."));
}
