// The logging times of one station against the probe library: what is
// asked of the library, the row and title texts (run under a zone far from
// UTC), the clipboard text, deletes, and the row tooltip's text.
#include "ProbeLog.h"
#include "StationRows.h"
#include "TempAppFolders.h"

#include "engine/BeaconCore.h"
#include "model/StationTable.h"
#include "stations/StationLoggingTimes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include <memory>
#include <string>
#include <vector>

namespace {

using Station = testsupport::StationRow;

// Independent of the code under test: the UTC date and clock of a Unix time.
QString expectedTime(int64_t unixSeconds)
{
    // Built with Qt::UTC, so the expected text is the UTC date and clock whatever zone the process
    // runs in. The date uses the system locale's long format, as the rows are expected to.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
    return QLocale::system().toString(t.date(), QLocale::LongFormat) + u' ' + t.time().toString(u"HH:mm:ss");
}

// Hex text of the array's bytes in memory order, the form in which the probe script supplies the
// times the library hands back.
std::string hexTimes(const std::vector<uint32_t> &times)
{
    return probe::hex(times.data(), times.size() * sizeof(uint32_t));
}

// Each test gets temporary folders, a probe session logging into them, the core loaded from the
// probe library, and three stations in rows 0 to 2, which the title test reads.
class StationLoggingTimesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        session = std::make_unique<probe::ProbeSession>(tmp.path().toStdString());
        core = std::make_unique<BeaconCore>(QStringLiteral(BEACONCORE_PROBE_PATH));
        table.setMemoryBlock(StationTableMemory::create());
        testsupport::appendStationRow(table, Station{285.5, 481, 1, 1, 100, "Dziwnow", "Poland"});
        testsupport::appendStationRow(table, Station{305.0, 7, 14, 15, 200, "Sandy Hook", "United States"});
        testsupport::appendStationRow(table, Station{300.0, 10, 20, 21, 100, "Portsmouth", "England"});
    }

    // Loads station `index` whose library list is `times`, with room for `capacity`.
    StationLoggingTimes loaded(int64_t index, const std::vector<uint32_t> &times, int64_t capacity)
    {
        // The station's capacity sets the size of loggingTimes after reload and the most times
        // that are kept.
        table.setMaxCount(index, capacity);
        // The scripted call answers with the number of times and fills its buffer with them.
        session->setScript({{"get_timestamps_for_station", {int64_t(times.size())}}},
                           {{"get_timestamps_for_station[0]", {hexTimes(times)}}});
        StationLoggingTimes t;
        t.stationNum = index;
        t.reload(table, *core);
        // Clears the reload call from the log, so tests that read session->lines() see only the
        // calls made afterwards.
        session->clearLog();
        return t;
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> session;
    std::unique_ptr<BeaconCore> core;
    StationTable table;
};

// 2021-03-14 14:59:59, 2000-01-01 00:00:00, 2038-01-19 03:14:08 UTC (past the
// signed 32-bit range: the entries are unsigned).
const std::vector<uint32_t> kTimes = {1615733999u, 946684800u, 2147483648u};

TEST_F(StationLoggingTimesTest, ListsTheLibrarysTimesInItsOrderAsUtcDates)
{
    StationLoggingTimes t;
    t.stationNum = 2;
    table.setMaxCount(2, 5);
    session->setScript({{"get_timestamps_for_station", {3}}}, {{"get_timestamps_for_station[0]", {hexTimes(kTimes)}}});
    t.reload(table, *core);

    // The library is asked for station 2 with the whole capacity of 5. The buffer keeps that size,
    // while the count is the answer, 3.
    EXPECT_EQ(session->lines(), std::vector<std::string>{"get_timestamps_for_station(2,ptr,5)"});
    EXPECT_EQ(t.loggingTimes.size(), 5u);
    EXPECT_EQ(t.numberTimeStamps, 3);
    const QStringList rows = t.rows();
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i], expectedTime(kTimes[std::size_t(i)])) << i;
    // The clock digits are UTC's although the process runs in another zone.
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" 14:59:59"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].startsWith(QLocale::system().toString(QDate(2021, 3, 14), QLocale::LongFormat)));
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral(" 03:14:08")));
}

TEST_F(StationLoggingTimesTest, CountsOutsideTheBufferShowOnlyWhatFits)
{
    struct Case {
        int64_t capacity;
        int64_t answer;
        int64_t rows;
    };
    // No room (a station never decoded), an answer beyond the room, a negative answer.
    for (const Case c : {Case{0, 0, 0}, Case{0, 4, 0}, Case{2, 9, 2}, Case{3, -1, 0}}) {
        table.setMaxCount(0, c.capacity);
        session->setScript({{"get_timestamps_for_station", {c.answer}}},
                           {{"get_timestamps_for_station[0]", {hexTimes(kTimes)}}});
        StationLoggingTimes t;
        t.reload(table, *core);
        // The count is the answer clipped to 0..capacity: 4 with no room gives 0, 9 with room for
        // 2 gives 2, and -1 gives 0.
        EXPECT_EQ(t.numberTimeStamps, c.rows) << c.capacity << " " << c.answer;
        EXPECT_EQ(t.rows().size(), c.rows);
        EXPECT_EQ(t.loggingTimes.size(), std::size_t(c.capacity));
    }
}

TEST_F(StationLoggingTimesTest, DeleteMovesTheLaterTimesDownAndHandsTheRestToTheLibrary)
{
    struct Case {
        std::vector<uint32_t> times;
        int64_t row;
        std::string call; // the one library call, "" for none
    };
    // A row in 0..count-1 is removed and the later times move down. The shorter list then goes to
    // the library as count-1 entries. A row of -1, a row equal to the count, or an empty list
    // makes no call.
    const std::vector<Case> cases = {
        {{11, 22, 33, 44}, 0, "set_timestamps_for_station(1,ptr,3) times=22:33:44"},
        {{11, 22, 33, 44}, 2, "set_timestamps_for_station(1,ptr,3) times=11:22:44"},
        {{11, 22, 33, 44}, 3, "set_timestamps_for_station(1,ptr,3) times=11:22:33"},
        {{11}, 0, "set_timestamps_for_station(1,ptr,0)"},
        {{11, 22}, -1, ""},
        {{11, 22}, 2, ""},
        {{}, 0, ""},
    };
    for (const Case &c : cases) {
        StationLoggingTimes t = loaded(1, c.times, 6);
        const int64_t before = t.numberTimeStamps;
        // deleteTime returns true only when it made the library call.
        EXPECT_EQ(t.deleteTime(c.row, *core), !c.call.empty()) << c.row;
        const std::vector<std::string> calls = session->lines();
        if (c.call.empty()) {
            EXPECT_TRUE(calls.empty()) << c.row;
            EXPECT_EQ(t.numberTimeStamps, before);
        } else {
            EXPECT_EQ(calls, std::vector<std::string>{c.call});
            EXPECT_EQ(t.numberTimeStamps, before - 1);
        }
    }
}

TEST_F(StationLoggingTimesTest, CopyTextEndsEveryRowWithALineEnd)
{
    // No rows give an empty text. Otherwise each row, the last included, ends with a line feed.
    EXPECT_EQ(StationLoggingTimes::copyText({}), QString());
    const StationLoggingTimes t = loaded(0, kTimes, 3);
    const QStringList rows = t.rows();
    const QString expected =
        expectedTime(kTimes[0]) + u'\n' + expectedTime(kTimes[1]) + u'\n' + expectedTime(kTimes[2]) + u'\n';
    EXPECT_EQ(StationLoggingTimes::copyText(rows).toUtf8(), expected.toUtf8());
}

TEST_F(StationLoggingTimesTest, TitleShowsCityIdAndFrequencyInTheShortestForm)
{
    // City, then "ID: " and the ID, then the frequency without trailing zeros (305.0 shows as
    // 305), and a closing blank.
    EXPECT_EQ(StationLoggingTimes::title(table, 0), QStringLiteral("Dziwnow ID: 481 285.5 kHz "));
    EXPECT_EQ(StationLoggingTimes::title(table, 1), QStringLiteral("Sandy Hook ID: 7 305 kHz "));
}

TEST_F(StationLoggingTimesTest, AMissingLibraryLeavesAnEmptyList)
{
    // A core over a library file that does not exist, so looking up the library's function fails.
    BeaconCore missing(tmp.filePath(QStringLiteral("no-such-library.so")));
    StationLoggingTimes t = loaded(0, kTimes, 3);
    ASSERT_EQ(t.numberTimeStamps, 3);
    // reload throws when the function is missing, yet it leaves the count at 0 and no rows, not
    // the 3 loaded before.
    EXPECT_THROW(t.reload(table, missing), FunctionNotFoundException);
    EXPECT_EQ(t.numberTimeStamps, 0);
    EXPECT_TRUE(t.rows().isEmpty());
}

} // namespace
