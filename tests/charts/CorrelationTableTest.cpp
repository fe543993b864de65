// The correlation table: stations from the user's file, rows from the count
// statistics, matching, ordering and the texts of the list.
#include "charts/CorrelationTable.h"

#include "TempAppFolders.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

using testsupport::writeFile;

namespace {

class CorrelationTableTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString stationsPath() const { return dir.filePath(QStringLiteral("stations_to_correlate.txt")); }
    QString statsPath() const { return dir.filePath(QStringLiteral("count_statistics.txt")); }

    CorrelationTable::Outcome run(const QByteArray &stations, const QByteArray &stats)
    {
        writeFile(stationsPath(), stations);
        writeFile(statsPath(), stats);
        return table.correlate(statsPath(), stationsPath());
    }
    // Every row of the list as "date|count|count...".
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < table.rowCount(); ++r)
            out << table.rowTexts(r).join(QLatin1Char('|'));
        return out;
    }

    CorrelationTable table;
};

} // namespace

TEST(CorrelationDatesTest, CalendarWithoutTimeZoneStep)
{
    EXPECT_EQ(CorrelationDates::secondsSince1904(1904, 1, 1), 0.0);
    EXPECT_EQ(CorrelationDates::secondsSince1904(1970, 1, 1), 2082844800.0);
    EXPECT_EQ(CorrelationDates::secondsSince1904(2021, 3, 7), 2082844800.0 + 1615075200.0);
    EXPECT_EQ(CorrelationDates::dateText(CorrelationDates::secondsSince1904(2021, 3, 7)), "2021-03-07");
    EXPECT_EQ(CorrelationDates::dateText(CorrelationDates::secondsSince1904(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(CorrelationDates::dateText(CorrelationDates::secondsSince1904(1903, 12, 31)), "1903-12-31");
    // Out of range fields roll over instead of failing.
    EXPECT_EQ(CorrelationDates::dateText(CorrelationDates::secondsSince1904(2021, 13, 1)), "2022-01-01");
    EXPECT_EQ(CorrelationDates::dateText(CorrelationDates::secondsSince1904(2021, 4, 31)), "2021-05-01");
    EXPECT_EQ(CorrelationDates::dateText(CorrelationDates::secondsSince1904(2021, 0, 0)), "2020-11-30");
    // Absurd lenient numbers stay finite.
    EXPECT_TRUE(std::isfinite(CorrelationDates::secondsSince1904(INT64_MAX, INT64_MIN, INT64_MAX)));
}

TEST_F(CorrelationTableTest, StationFileFieldsNamesAndSkippedLines)
{
    const QByteArray stations = "# ID,kHz,baud,name\n"
                                "\n"
                                "764,305.0,200,Alpha\n"
                                "765,287.5,100, Beta with blank \r\n" // CR LF: the blanks stay, the CR goes
                                "766,300,100,Comma, in name\n"        // five fields: skipped
                                "767,300,100\n"                       // three fields: skipped
                                "abc,x,200,Zero\r"                    // CR alone ends a line too
                                "768,,,\n";                           // empty fields are numbers 0
    ASSERT_EQ(run(stations, ""), CorrelationTable::Outcome::Done);
    EXPECT_EQ(table.headings(), QStringList({"Date", "Alpha", " Beta with blank ", "Zero", ""}));
    ASSERT_EQ(table.stations.size(), 4u);
    EXPECT_EQ(table.stations[0].id, 764);
    EXPECT_EQ(table.stations[0].freq, 305.0);
    EXPECT_EQ(table.stations[0].baud, 200);
    EXPECT_EQ(table.stations[1].freq, 287.5);
    EXPECT_EQ(table.stations[2].id, 0);
    EXPECT_EQ(table.stations[2].freq, 0.0);
    EXPECT_EQ(table.stations[3].id, 768);
    EXPECT_EQ(table.stations[3].baud, 0);
    // An empty statistics file: headings and no rows.
    EXPECT_EQ(table.rowCount(), 0);
    for (const CorrelationStationClass &s : table.stations)
        EXPECT_TRUE(s.counts.empty());
}

TEST_F(CorrelationTableTest, RowsOpenAtEveryDateChangeAndEndInDateOrder)
{
    // Lines of stations not chosen still open rows; a repeated date after
    // another date opens its own row, which the ordering puts beside the first.
    const QByteArray stats = "2021-03-02\t764\t305\t200\t40\n"
                             "2021-03-02\t999\t300\t100\t7\n"
                             "2021-03-01\t999\t300\t100\t5\n"
                             "\n"
                             "2021/03/04\t764\t305\t200\t1000\n" // not three parts at "-": no row
                             "20210305\t764\t305\t200\t1000\n"
                             "2021-03-06\t764\t305\t200\n"       // four fields
                             "2021-03-06\t764\t305\t200\t1\t2\n" // six fields
                             "2021-03-02\t764\t305\t200\t3\n"
                             "2021-03-02\t765\t287.5\t100\t0\n";
    ASSERT_EQ(run("764,305,200,Alpha\n765,287.5,100,Beta\n", stats), CorrelationTable::Outcome::Done);
    EXPECT_EQ(rows(), QStringList({"2021-03-01|0|0", "2021-03-02|40|0", "2021-03-02|3|0"}));
    EXPECT_EQ(table.timestamps, std::vector<double>({CorrelationDates::secondsSince1904(2021, 3, 1),
                                                     CorrelationDates::secondsSince1904(2021, 3, 2),
                                                     CorrelationDates::secondsSince1904(2021, 3, 2)}));
}

TEST_F(CorrelationTableTest, CountGoesOnlyOnAllThreeKeysAndTheLaterLineStands)
{
    const QByteArray stations = "764,305.00,200,A\n"
                                "764,305,200,A twin\n"   // same keys: receives the same counts
                                "764,305,100,A at 100\n" // differs only in baud
                                "764,304.99,200,Near\n"  // differs only in frequency
                                "800,287.5,100,B\n";
    const QByteArray stats = "2021-05-01\t764\t305\t200\t12\n"
                             "2021-05-01\t764\t305\t200\t20\n" // same row, same station: replaces
                             "2021-05-01\t800\t287.5\t100\t1\n"
                             "2021-05-03\t764\t305.0\t200\t0\n"   // a count of 0 reads "0"
                             "2021-05-03\t800\t287.5\t100\t9x\n"; // lenient: 9
    ASSERT_EQ(run(stations, stats), CorrelationTable::Outcome::Done);
    EXPECT_EQ(rows(), QStringList({"2021-05-01|20|20|0|0|1", "2021-05-03|0|0|0|0|9"}));
    for (const CorrelationStationClass &s : table.stations)
        EXPECT_EQ(s.counts.size(), table.timestamps.size()) << s.name.toStdString();
}

TEST_F(CorrelationTableTest, OnlyCommentsGiveTheDateColumnAlone)
{
    ASSERT_EQ(run("# nothing chosen\n#764,305,200,A\n", "2021-03-02\t764\t305\t200\t4\n2021-03-01\t764\t305\t200\t4\n"),
              CorrelationTable::Outcome::Done);
    EXPECT_EQ(table.headings(), QStringList({"Date"}));
    EXPECT_EQ(rows(), QStringList({"2021-03-01", "2021-03-02"}));
}

TEST_F(CorrelationTableTest, MissingFilesAndASecondRun)
{
    ASSERT_EQ(run("764,305,200,A\n", "2021-03-02\t764\t305\t200\t4\n"), CorrelationTable::Outcome::Done);
    const QStringList first = rows();

    // An empty reference or an unreadable station file changes nothing.
    EXPECT_EQ(table.correlate(QString(), stationsPath()), CorrelationTable::Outcome::MissingReference);
    EXPECT_EQ(table.correlate(statsPath(), QString()), CorrelationTable::Outcome::MissingReference);
    EXPECT_EQ(table.correlate(statsPath(), dir.filePath(QStringLiteral("none.txt"))),
              CorrelationTable::Outcome::StationsUnreadable);
    EXPECT_EQ(table.correlate(statsPath(), dir.path()), CorrelationTable::Outcome::StationsUnreadable);
    EXPECT_EQ(rows(), first);
    EXPECT_EQ(table.headings(), QStringList({"Date", "A"}));

    // A run whose statistics cannot be read keeps the stations and has no rows.
    EXPECT_EQ(table.correlate(dir.filePath(QStringLiteral("none.txt")), stationsPath()),
              CorrelationTable::Outcome::StatisticsUnreadable);
    EXPECT_EQ(table.headings(), QStringList({"Date", "A"}));
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(table.stations[0].counts.empty());

    // A further run shows that run alone, not appended to the earlier one.
    ASSERT_EQ(run("800,287.5,100,B\n", "2021-04-01\t800\t287.5\t100\t2\n"), CorrelationTable::Outcome::Done);
    EXPECT_EQ(table.headings(), QStringList({"Date", "B"}));
    EXPECT_EQ(rows(), QStringList({"2021-04-01|2"}));
}

TEST(CorrelationChartDataTest, NaturalLogOfPositiveCountsElseZero)
{
    CorrelationStationClass s;
    s.counts = {0, 1, 20, -3, 1000};
    const std::vector<double> y = CorrelationChartData::yValues(s);
    ASSERT_EQ(y.size(), 5u);
    EXPECT_EQ(y[0], 0.0);
    EXPECT_EQ(y[1], 0.0);
    EXPECT_NEAR(y[2], 2.996, 0.001);
    EXPECT_EQ(y[3], 0.0);
    EXPECT_DOUBLE_EQ(y[4], std::log(1000.0));
}
