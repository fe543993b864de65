// StationTable over a real 140000-byte block: conversions, the layout
// the library relies on, and that no index or text reaches outside its field.
#include "model/StationTable.h"

#include "beaconcore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Records start after an 8-byte header and are 152 bytes each, so rec(920) is 8 + 920 * 152 =
// 139848 and rec(920, 152) is 140000, the block's end.
constexpr int kRecordBase = 8;
constexpr int kRecord = 152;
constexpr std::size_t rec(int i, int offset = 0) { return std::size_t(kRecordBase + i * kRecord + offset); }

// Reads and writes four bytes in host order through memcpy, so an offset need not be aligned for
// uint32_t.
uint32_t raw32(const unsigned char *b, std::size_t at)
{
    uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}
void putRaw32(unsigned char *b, std::size_t at, uint32_t v) { std::memcpy(b + at, &v, 4); }

struct Range {
    std::size_t from, to; // bytes [from, to) the action may change
};

// prepare writes raw bytes before the table is attached, and act runs after the snapshot; any byte
// outside mayChange that act alters fails the case; check then reads back through the table and
// the raw bytes.
struct Case {
    const char *name;
    std::function<void(unsigned char *)> prepare; // raw writes, as the library would make them
    std::function<void(StationTable &)> act;
    std::vector<Range> mayChange;
    std::function<void(StationTable &, const unsigned char *)> check;
};

// Puts a nonzero value into every field of record i. Paired with everyGetterIsZero, this shows
// that an index with no record neither writes nor reads anything.
void everySetter(StationTable &s, int64_t i)
{
    s.setFrequency(i, 300.0);
    s.setID(i, 1);
    s.setRefID1(i, 2);
    s.setRefID2(i, 3);
    s.setBaud(i, 200.0);
    s.setCity(i, "City");
    s.setCountry(i, "Country");
    s.setLat(i, 1.0);
    s.setLon(i, 2.0);
    s.setCount(i, 5);
    s.setMaxCount(i, 6);
}

// Zero and empty are what every getter must give for an index outside 0 to 920, whether -1, 921 or
// 1 << 40, and for a table with no block.
void everyGetterIsZero(StationTable &s, int64_t i)
{
    EXPECT_EQ(s.getFrequency(i), 0.0);
    EXPECT_EQ(s.getID(i), 0);
    EXPECT_EQ(s.getRefID1(i), 0);
    EXPECT_EQ(s.getRefID2(i), 0);
    EXPECT_EQ(s.getBaud(i), 0.0);
    EXPECT_TRUE(s.getCity(i).isEmpty());
    EXPECT_TRUE(s.getCountry(i).isEmpty());
    EXPECT_EQ(s.getLat(i), 0.0);
    EXPECT_EQ(s.getLon(i), 0.0);
    EXPECT_EQ(s.getCount(i), 0);
    EXPECT_EQ(s.getMaxCount(i), 0);
    EXPECT_EQ(s.getLastTimestamp(i), 0.0);
}

// k49 is the longest text a 50-byte field holds with its NUL; k60 ends in X bytes, so any X in a
// read-back shows the cut came too late.
const QByteArray k49(49, 'a');
const QByteArray k60 = QByteArray(49, 'b') + QByteArray(11, 'X');

std::vector<Case> cases()
{
    return {
        {"frequency and baud become the nearest float",
         nullptr,
         [](StationTable &s) {
             // 289.3 has no exact float and reads back as 289.29998779296875; 304.5 and 200.0 are
             // exact.
             s.setFrequency(3, 289.3);
             s.setFrequency(4, 304.5);
             s.setBaud(4, 200.0);
         },
         {{rec(3, 0), rec(3, 4)}, {rec(4, 0), rec(4, 4)}, {rec(4, 16), rec(4, 20)}},
         [](StationTable &s, const unsigned char *) {
             EXPECT_EQ(s.getFrequency(3), 289.29998779296875);
             EXPECT_EQ(s.getFrequency(4), 304.5);
             EXPECT_EQ(s.getBaud(4), 200.0);
         }},
        {"never-decoded station reads 1970 in the 1904 date form",
         [](unsigned char *b) { putRaw32(b, rec(5, 144), 0); },
         nullptr,
         {},
         [](StationTable &s, const unsigned char *) { EXPECT_EQ(s.getLastTimestamp(5), 2082844800.0); }},
        {"library fields are unsigned",
         [](unsigned char *b) {
             // All-ones words at offsets 136, 140 and 144 (count, maxCount, lastTimestamp) would
             // read as -1 if taken as signed.
             putRaw32(b, rec(6, 136), 0xFFFFFFFFu);
             putRaw32(b, rec(6, 140), 0xFFFFFFFFu);
             putRaw32(b, rec(6, 144), 0xFFFFFFFFu);
         },
         nullptr,
         {},
         [](StationTable &s, const unsigned char *) {
             EXPECT_EQ(s.getCount(6), 4294967295LL);
             EXPECT_EQ(s.getMaxCount(6), 4294967295LL);
             // A stored timestamp is read as unsigned seconds and shifted by 2082844800, so
             // 4294967295 + 2082844800 = 6377812095.
             EXPECT_EQ(s.getLastTimestamp(6), 6377812095.0);
         }},
        {"IDs are signed and keep their low 32 bits",
         nullptr,
         [](StationTable &s) {
             s.setID(2, -1);
             // 0x100000007 needs 33 bits, and only its low word, 7, is kept; the three IDs lie in
             // bytes 4 to 16 of the record.
             s.setRefID1(2, 0x100000007LL);
             s.setRefID2(2, 1023);
         },
         {{rec(2, 4), rec(2, 16)}},
         [](StationTable &s, const unsigned char *) {
             EXPECT_EQ(s.getID(2), -1);
             EXPECT_EQ(s.getRefID1(2), 7);
             EXPECT_EQ(s.getRefID2(2), 1023);
         }},
        {"record 920 is the last, its reserved word ends the block",
         nullptr,
         [](StationTable &s) {
             // The last record: frequency at 139848, country from 139918 to 139968, count at
             // 139984.
             s.setFrequency(920, 325.0);
             s.setCountry(920, k49);
             s.setCount(920, 77);
         },
         {{139848, 139852}, {rec(920, 70), rec(920, 120)}, {139984, 139988}},
         [](StationTable &s, const unsigned char *b) {
             EXPECT_EQ(rec(920), 139848u);
             float f;
             std::memcpy(&f, b + 139848, 4);
             EXPECT_EQ(f, 325.0f);
             // The raw word at 139984 checks the count's offset 136 without going through the
             // getter.
             EXPECT_EQ(raw32(b, 139984), 77u);
             EXPECT_EQ(s.getCountry(920), k49);
             EXPECT_EQ(b[rec(920, 119)], 0) << "49 bytes then the NUL in the field's last byte";
             EXPECT_EQ(rec(920, 152), 140000u);
         }},
        {"record 920 lastTimestamp sits at 139992",
         [](unsigned char *b) { putRaw32(b, 139992, 1700000000u); },
         nullptr,
         {},
         [](StationTable &s, const unsigned char *) {
             // 139992 is rec(920, 144); the getter adds the same 2082844800 shift as for any other
             // record.
             EXPECT_EQ(s.getLastTimestamp(920), 1700000000.0 + 2082844800.0);
         }},
        {"a 60-byte city is cut and never touches country",
         [](unsigned char *b) { std::memcpy(b + rec(7, 70), "Norway", 7); },
         [](StationTable &s) { s.setCity(7, k60); },
         {{rec(7, 20), rec(7, 70)}},
         [](StationTable &s, const unsigned char *b) {
             // setCity keeps 49 bytes and puts its NUL at offset 69, the city field's last byte,
             // so the Norway written at offset 70 stays intact.
             EXPECT_EQ(s.getCity(7), k60.left(49));
             EXPECT_EQ(b[rec(7, 69)], 0);
             EXPECT_EQ(s.getCountry(7), QByteArray("Norway"));
         }},
        {"an over-long text is cut on a character boundary",
         nullptr,
         [](StationTable &s) { s.setCountry(8, QByteArray(48, 'c') + "\xc3\xa9\xc3\xa9"); },
         {{rec(8, 70), rec(8, 120)}},
         [](StationTable &s, const unsigned char *) { EXPECT_EQ(s.getCountry(8), QByteArray(48, 'c')); }},
        {"empty city is one NUL",
         nullptr,
         [](StationTable &s) { s.setCity(9, QByteArray()); },
         {{rec(9, 20), rec(9, 21)}},
         [](StationTable &s, const unsigned char *b) {
             // For an empty text only the NUL at offset 20 may change; the rest of the field keeps
             // the 0xA5 pattern.
             EXPECT_EQ(b[rec(9, 20)], 0);
             EXPECT_TRUE(s.getCity(9).isEmpty());
         }},
        {"a field without NUL reads at most its 50 bytes",
         [](unsigned char *b) { std::memset(b + rec(10, 20), 'z', 100); },
         nullptr,
         {},
         [](StationTable &s, const unsigned char *) {
             // The 100 z bytes fill both the city and the country field with no NUL; each getter
             // stops at its own 50 bytes instead of running into the next field.
             EXPECT_EQ(s.getCity(10), QByteArray(50, 'z'));
             EXPECT_EQ(s.getCountry(10), QByteArray(50, 'z'));
         }},
        {"index -1 touches nothing",
         nullptr,
         [](StationTable &s) { everySetter(s, -1); },
         {},
         [](StationTable &s, const unsigned char *) { everyGetterIsZero(s, -1); }},
        {"index 921 touches nothing",
         nullptr,
         [](StationTable &s) { everySetter(s, 921); },
         {},
         [](StationTable &s, const unsigned char *) { everyGetterIsZero(s, 921); }},
        {"huge index touches nothing",
         nullptr,
         [](StationTable &s) { everySetter(s, int64_t(1) << 40); },
         {},
         [](StationTable &s, const unsigned char *) { everyGetterIsZero(s, int64_t(1) << 40); }},
        {"numStations is the signed header word",
         nullptr,
         [](StationTable &s) { s.setNumStations(-2); },
         {{0, 4}},
         [](StationTable &s, const unsigned char *b) {
             // The header word is signed: -2 reads back as -2 and is stored as 0xFFFFFFFE in bytes
             // 0 to 4.
             EXPECT_EQ(s.numStations(), -2);
             EXPECT_EQ(raw32(b, 0), 0xFFFFFFFEu);
         }},
        {"lat and lon round trip as floats",
         nullptr,
         [](StationTable &s) {
             s.setLat(11, -33.85);
             s.setLon(11, 151.2);
         },
         {{rec(11, 120), rec(11, 128)}},
         [](StationTable &s, const unsigned char *) {
             // Lat and lon are floats at offsets 120 and 124, so the expected value is the nearest
             // float widened to double, not -33.85 itself.
             EXPECT_EQ(s.getLat(11), double(float(-33.85)));
             EXPECT_EQ(s.getLon(11), double(float(151.2)));
         }},
    };
}

TEST(StationTable, EdgeCases)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        auto block = StationTableMemory::create();
        unsigned char *b = block->data();
        // A pattern everywhere shows any stray write; records 5 and 920 start zeroed as the loaders leave them.
        std::memset(b, 0xA5, StationTableMemory::kBytes);
        if (c.prepare)
            c.prepare(b);
        StationTable s;
        s.setMemoryBlock(block);
        // The snapshot is taken after prepare and after attaching, so only writes made by act are
        // judged against mayChange.
        const std::vector<unsigned char> before(b, b + StationTableMemory::kBytes);
        if (c.act)
            c.act(s);
        for (std::size_t k = 0; k < before.size(); ++k) {
            bool allowed = false;
            for (const Range &r : c.mayChange)
                allowed = allowed || (k >= r.from && k < r.to);
            // Stops at the first stray byte, so a runaway write reports once and not once per
            // byte.
            if (!allowed && b[k] != before[k]) {
                ADD_FAILURE() << "byte " << k << " changed";
                break;
            }
        }
        c.check(s, b);
    }
}

TEST(StationTable, WithoutBlock)
{
    // With no block attached, every setter is ignored (setNumStations too), and libraryAddress is
    // null.
    StationTable s;
    everySetter(s, 0);
    s.setNumStations(5);
    EXPECT_EQ(s.numStations(), 0);
    everyGetterIsZero(s, 0);
    EXPECT_EQ(s.libraryAddress(), nullptr);
}

TEST(StationTable, AttachingKeepsContentsAndUsesTheLibrarysLayout)
{
    auto block = StationTableMemory::create();
    const unsigned char *b = block->data();
    for (int k = 0; k < StationTableMemory::kBytes; ++k)
        ASSERT_EQ(b[k], 0) << "created zero-filled";
    StationTable s;
    s.setMemoryBlock(block);
    // The last record ends at the block's end, where the library reads it.
    s.setCount(BEACONCORE_MAX_STATIONS - 1, 7);
    // Reading through StationTableBlock checks that the table's hand-computed offsets match that
    // struct for the last record.
    EXPECT_EQ(reinterpret_cast<const StationTableBlock *>(b)->records[BEACONCORE_MAX_STATIONS - 1].count, 7u);
    s.setCity(0, "Bremen");
    EXPECT_EQ(reinterpret_cast<const StationTableBlock *>(b)->records[0].city, std::string("Bremen"));
    StationTable other;
    // A second table attached to the same block reads what the first wrote, so the block is shared
    // and not copied.
    other.setMemoryBlock(block);
    EXPECT_EQ(other.getCity(0), QByteArray("Bremen"));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
}

TEST(StationTable, HandedOverBlockOutlivesItsObject)
{
    void *address = nullptr;
    std::weak_ptr<StationTableMemory> weak;
    {
        StationTable s;
        s.setMemoryBlock(StationTableMemory::create());
        // The block must still be alive after s is destroyed, at the same address libraryAddress
        // returned.
        weak = s.memoryBlock;
        address = s.libraryAddress();
        EXPECT_EQ(address, s.libraryAddress());
    }
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->data(), address);
}

} // namespace
