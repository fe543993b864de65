// Hide keys, the merge of the library's records and the texts of the
// unidentified-station views, without widgets.
#include "stations/UnidRecords.h"

#include "beaconcore.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Builds an entry with no times and the default hide state, so each test sets only the key fields
// it needs.
UnidClass unid(qint64 id, double kHz, qint64 baud)
{
    UnidClass u;
    u.id = id;
    u.frequency = kHz;
    u.baud = baud;
    return u;
}

// A count no real call passes, which tells merge() to use the number of records given.
constexpr int64_t kAll = INT64_MIN;

UnidRecord record(uint32_t id, float kHz, uint32_t baud, uint32_t t) { return UnidRecord{id, kHz, baud, t}; }

void merge(const std::vector<UnidRecord> &records, Unids::UnidList &unids, const QList<qint64> &hideKeys = {},
           int64_t count = kAll)
{
    // Lays the records out at the front of a zeroed block of the exchange size, as the library
    // would fill it, so mergeRecords reads from a buffer of its real length.
    QByteArray block(Unids::kBlockBytes, '\0');
    std::memcpy(block.data(), records.data(), records.size() * sizeof(UnidRecord));
    // The count goes in apart from the block so the tests can pass zero, a negative count or one
    // larger than the block holds.
    Unids::mergeRecords(reinterpret_cast<const unsigned char *>(block.constData()), block.size(),
                        count == kAll ? int64_t(records.size()) : count, unids, hideKeys);
}

} // namespace

TEST(UnidToHash, KeysOfKnownStations)
{
    struct Case {
        qint64 id;
        double kHz;
        qint64 baud;
        qint64 key;
    };
    // The expected keys fit frequency × 8192, plus twice the ID, plus one at 200 baud; for
    // example, 305.5 × 8192 = 2502656, plus 2 for ID 1, plus 1 for 200 baud, gives 2502659.
    const Case cases[] = {
        {0, 283.0, 100, 2318336},
        {1023, 325.0, 200, 2664447},
        {1, 305.5, 200, 2502659},
        {0, double(305.1f), 100, 2499379}, // c = 2499379.25, truncated
    };
    for (const Case &c : cases)
        EXPECT_EQ(Unids::unidToHash(unid(c.id, c.kHz, c.baud)), c.key) << c.id << " " << c.kHz;
}

TEST(UnidMerge, RecordsBecomeEntriesWithoutDuplicateTimes)
{
    Unids::UnidList unids;
    // One call: two records of one station with different times, one other station.
    merge({record(7, 305.5f, 200, 1000), record(9, 287.0f, 100, 1001), record(7, 305.5f, 200, 1002)}, unids);
    ASSERT_EQ(unids.size(), 2);
    EXPECT_EQ(unids[0]->id, 7);
    EXPECT_EQ(unids[0]->frequency, 305.5);
    EXPECT_EQ(unids[0]->baud, 200);
    // Times of one station collect in the order the records arrive, and the entries keep the order
    // of first appearance.
    EXPECT_EQ(unids[0]->timestamp, (QList<double>{1000, 1002}));
    EXPECT_EQ(unids[1]->timestamp, (QList<double>{1001}));

    // The library hands the same records again, plus one new time: only that is added.
    const auto first = unids[0];
    // The times 1000 and 1002 are already held and are skipped; 999 is appended at the end, not
    // sorted in.
    merge({record(7, 305.5f, 200, 1000), record(7, 305.5f, 200, 1002), record(7, 305.5f, 200, 999)}, unids);
    ASSERT_EQ(unids.size(), 2);
    EXPECT_EQ(unids[0], first); // the same object, shared with its holders
    EXPECT_EQ(unids[0]->timestamp, (QList<double>{1000, 1002, 999}));
}

TEST(UnidMerge, KeyFieldsThatTellStationsApart)
{
    Unids::UnidList unids;
    const float f = 305.1f;
    // The next float above 305.1 is still another station, so frequencies are told apart at full
    // float precision.
    const float nextF = std::nextafter(f, 400.0f);
    merge({record(3, f, 100, 10), record(3, nextF, 100, 10), record(3, f, 200, 10), record(4, f, 100, 10)}, unids);
    ASSERT_EQ(unids.size(), 4);
    EXPECT_EQ(unids[0]->frequency, double(f));
    EXPECT_EQ(unids[1]->frequency, double(nextF));
    // At 200 baud the key is exactly one above the key at 100 baud, all else equal.
    EXPECT_EQ(Unids::unidToHash(*unids[2]) - Unids::unidToHash(*unids[0]), 1); // 200 vs 100 baud
}

TEST(UnidMerge, NewEntriesTakeTheirHiddenStateFromTheKeys)
{
    Unids::UnidList unids;
    const qint64 hiddenKey = Unids::unidToHash(unid(5, 300.0, 100));
    // Only the key of station 5 is in the hide list, so only its new entry starts hidden.
    merge({record(5, 300.0f, 100, 1), record(6, 300.0f, 100, 1)}, unids, {hiddenKey});
    ASSERT_EQ(unids.size(), 2);
    EXPECT_TRUE(unids[0]->hide);
    EXPECT_FALSE(unids[1]->hide);

    // An existing entry keeps its state whatever the keys say now.
    merge({record(5, 300.0f, 100, 2)}, unids, {});
    EXPECT_TRUE(unids[0]->hide);
}

TEST(UnidMerge, CountsThatMergeNothingOrTooMuch)
{
    Unids::UnidList unids;
    merge({record(1, 300.0f, 100, 1)}, unids, {}, 0);
    // A negative count merges nothing, just as zero does.
    merge({record(1, 300.0f, 100, 1)}, unids, {}, -5);
    EXPECT_TRUE(unids.isEmpty());

    // More than the library may write: only the first 10000 records are read,
    // and nothing beyond the block.
    std::vector<UnidRecord> many;
    for (uint32_t k = 0; k < 12500; ++k)
        many.push_back(record(k, 300.0f, 100, 1));
    // The count is capped at kMaxRecords; the IDs here equal the record index, so the last entry
    // kept has ID kMaxRecords - 1.
    merge(many, unids, {}, 1'000'000'000);
    EXPECT_EQ(unids.size(), Unids::kMaxRecords);
    EXPECT_EQ(unids.last()->id, Unids::kMaxRecords - 1);
}

TEST(UnidList, SortByCountIsAscendingAndStable)
{
    Unids::UnidList unids;
    for (int k = 0; k < 4; ++k)
        unids.append(std::make_shared<UnidClass>(unid(k, 300, 100)));
    unids[0]->timestamp = {1, 2, 3};
    unids[1]->timestamp = {1};
    unids[2]->timestamp = {1, 2, 3, 4, 5};
    unids[3]->timestamp = {9};
    Unids::sortByCount(unids);
    QList<qint64> ids;
    for (const auto &u : unids)
        ids.append(u->id);
    // The counts are 3, 1, 5 and 1; IDs 1 and 3 tie on one time and keep their input order.
    EXPECT_EQ(ids, (QList<qint64>{1, 3, 0, 2}));
}

TEST(UnidList, RowTextsAndFixedWidthCopy)
{
    UnidClass u = unid(4294967295LL, double(305.1f), 200);
    u.timestamp = {1, 2, 3};
    const QStringList cells = Unids::rowTexts(u);
    EXPECT_EQ(cells, (QStringList{"3", "4294967295", "305.1", "200"}));
    // An entry with no times shows a count of 0, and a whole frequency has no fraction.
    EXPECT_EQ(Unids::rowTexts(unid(12, 287.0, 100)), (QStringList{"0", "12", "287", "100"}));

    EXPECT_EQ(Unids::formattedText({}), QStringLiteral("Count     ID       kHz      Baud     \n"));
    // Each cell is padded or cut to 10, 9, 9 and 9 characters, so 4294967295 becomes 429496729 and
    // 1234567890AB becomes 1234567890.
    EXPECT_EQ(Unids::formattedText({cells, {"1234567890AB", "123456789", "x", ""}}),
              QStringLiteral("Count     ID       kHz      Baud     \n"
                             "3         429496729305.1    200      \n"
                             "1234567890123456789x                 \n"));
}

TEST(UnidList, HideToggleKeepsOneKeyWhileHidden)
{
    UnidClass u = unid(1, 305.5, 200);
    QList<qint64> keys{42};
    // The return value is the new hide state: hiding appends the key and showing removes it.
    EXPECT_TRUE(Unids::toggleHide(u, keys));
    EXPECT_EQ(keys, (QList<qint64>{42, 2502659}));
    EXPECT_FALSE(Unids::toggleHide(u, keys));
    EXPECT_EQ(keys, (QList<qint64>{42}));
    EXPECT_TRUE(Unids::toggleHide(u, keys));
    EXPECT_EQ(keys, (QList<qint64>{42, 2502659}));

    // Hidden by a key already stored: hiding adds no second copy.
    UnidClass v = unid(1, 305.5, 200);
    v.hide = true;
    // An entry already hidden is shown by the first toggle, which removes the stored key, and the
    // next toggle stores it once.
    EXPECT_FALSE(Unids::toggleHide(v, keys));
    EXPECT_TRUE(Unids::toggleHide(v, keys));
    EXPECT_EQ(keys.count(2502659), 1);
}

TEST(UnidTimes, TitleAndTimeTexts)
{
    UnidClass u = unid(1, 305.5, 200);
    u.timestamp = {0};
    EXPECT_EQ(Unids::timestampsTitle(u), QStringLiteral("Frequency: 305.5  Baud: 200  ID: 1  Count: 1"));
    // Unix 0 is 1970-01-01 00:00:00 in any time zone.
    EXPECT_EQ(Unids::timestampText(0), QLocale().toString(QDate(1970, 1, 1), QLocale::LongFormat) + " 00:00:00");
    // The largest 32-bit time, 4294967295, is 2106-02-07 06:28:15 on the UTC clock.
    EXPECT_EQ(Unids::timestampText(4294967295.0),
              QLocale().toString(QDate(2106, 2, 7), QLocale::LongFormat) + " 06:28:15");
}
