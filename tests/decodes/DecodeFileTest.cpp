// The ".dec" codec on its own: the layout byte for byte, and reading files
// that are short, cut off or not decodes files at all.
#include "decodes/DecodeFile.h"
#include "AllocationProbe.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Turns hex text into raw bytes, one byte for each pair of hex digits.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// These are the 32 bytes that exampleRecord must encode to: a 4-byte entry count, then the entry's
// 20-byte header, then 4 bytes for each of its two times.
const QByteArray kExample = hex("00000001"
                                "0000007B"
                                "000000C8"
                                "4073080000000000"
                                "00000002"
                                "6553F100"
                                "6553F13C");

DecodesRecord exampleRecord() { return {123, 200, 304.5, {1700000000u, 1700000060u}}; }

TEST(DecodeFile, WritesAndReadsTheExampleByteForByte)
{
    const QByteArray bytes = DecodeFile::encode({exampleRecord()});
    ASSERT_EQ(bytes.size(), 32);
    EXPECT_EQ(bytes.toHex(), kExample.toHex());

    const DecodeFile::ReadResult read = DecodeFile::decode(kExample);
    EXPECT_TRUE(read.complete);
    EXPECT_FALSE(read.cutShort);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0], exampleRecord());
    // Re-encoding what was read gives kExample again, so decode and encode agree field for field.
    EXPECT_EQ(DecodeFile::encode(read.records), kExample);
}

TEST(DecodeFile, FrequencyIsTheWidenedSinglePrecisionValue)
{
    // The frequency is float(287.3) widened back to double, not 287.3 itself. The expected bytes
    // sit at offset 12, after the 4-byte entry count, id and baud.
    DecodesRecord r{1, 100, double(float(287.3)), {}};
    const QByteArray bytes = DecodeFile::encode({r});
    EXPECT_EQ(bytes.mid(12, 8).toHex(), QByteArray("4071f4ccc0000000"));
    // An empty list still writes the 4-byte entry count, which is zero here.
    EXPECT_EQ(DecodeFile::encode({}).toHex(), QByteArray("00000000"));
}

// What each damaged input leaves: the entries read completely, never a part.
struct Hostile {
    const char *name;
    QByteArray bytes;
    std::size_t entries; // complete entries expected
    // Whether decode should report that the input ended before what its counts promised.
    bool cutShort;
};

// Encodes one entry with no times, then overwrites bytes 16 to 19, the big-endian timestamp count.
// The header can then claim any count while no times follow.
QByteArray entryHeader(uint32_t id, uint32_t count)
{
    DecodesRecord r{id, 100, 300.0, {}};
    QByteArray out;
    DecodeFile::appendRecord(out, r);
    out[16] = char(count >> 24);
    out[17] = char(count >> 16);
    out[18] = char(count >> 8);
    out[19] = char(count);
    return out;
}

std::vector<Hostile> hostileFiles()
{
    // mid(4) drops the file's entry count and leaves the 28 bytes of the one example entry, so a
    // case can put any claimed count in front.
    const QByteArray good = DecodeFile::encode({exampleRecord()}).mid(4);
    // In the last case the entries end cleanly and only extra bytes follow. cutShort is false
    // there, yet complete is still false.
    return {
        {"empty", QByteArray(), 0, true},
        {"two bytes", hex("0000"), 0, true},
        {"count of records FFFFFFFF, nothing after", hex("FFFFFFFF"), 0, true},
        {"count of records FFFFFFFF, one good entry", hex("FFFFFFFF") + good, 1, true},
        {"timestamp count FFFFFFFF", hex("00000001") + entryHeader(7, 0xFFFFFFFFu) + hex("6553F100"), 0, true},
        {"good entry then timestamps cut", hex("00000002") + good + entryHeader(7, 3) + hex("6553F1006553F1"), 1, true},
        {"entry header cut", hex("00000001") + entryHeader(7, 0).left(11), 0, true},
        {"foreign text", QByteArray("<?xml version=\"1.0\"?><plist>not decodes</plist>"), 0, true},
        {"bytes after the last entry", kExample + hex("DEAD"), 1, false},
    };
}

TEST(DecodeFile, HostileInputNeverYieldsAPartialEntryNorAllocatesBeyondTheFile)
{
    for (const Hostile &h : hostileFiles()) {
        SCOPED_TRACE(h.name);
        // QBuffer needs a non-const byte array, hence the copy of the case's bytes.
        QByteArray copy = h.bytes;
        QBuffer device(&copy);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        // Between arm and disarm the probe watches allocations; disarm returns the largest single
        // one, in bytes.
        allocation::arm();
        const DecodeFile::ReadResult read = DecodeFile::decode(device);
        // 1 << 17 is 131072 bytes. A claimed count of FFFFFFFF times at 4 bytes each would be
        // about 17 billion bytes, so the limit fails any decoder that reserves what a count
        // claims.
        const std::size_t largest = allocation::disarm();
        EXPECT_EQ(read.records.size(), h.entries);
        EXPECT_EQ(read.cutShort, h.cutShort);
        EXPECT_FALSE(read.complete);
        if (h.entries > 0) {
            EXPECT_EQ(read.records[0], exampleRecord());
        }
        // Slices of 16384 times at most, whatever the counts claim.
        EXPECT_LE(largest, std::size_t(1) << 17);
    }
}

TEST(DecodeFile, ReadsAcrossEveryCut)
{
    // Every prefix of a valid two-entry file: complete entries only, in order.
    const std::vector<DecodesRecord> records = {exampleRecord(), {9, 100, 290.0, {5, 6, 7}}};
    const QByteArray bytes = DecodeFile::encode(records);
    for (int cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const DecodeFile::ReadResult read = DecodeFile::decode(bytes.left(cut));
        // The first entry ends at byte 32. The second, with its 20-byte header and three times,
        // ends at 64. So cut 31 gives 0 entries, cuts 32 to 63 give 1, and 64 gives 2.
        const std::size_t expected = cut >= bytes.size() ? 2 : cut >= 32 ? 1 : 0;
        ASSERT_EQ(read.records.size(), expected);
        for (std::size_t k = 0; k < expected; ++k)
            EXPECT_EQ(read.records[k], records[k]);
        // complete holds only for the full 64 bytes; cut 32 yields one whole entry and is still
        // incomplete.
        EXPECT_EQ(read.complete, cut == bytes.size());
    }
}

} // namespace
