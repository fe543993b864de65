// An encoder of the preferences file written from the layout table alone,
// field by field with its offset, independent of PreferencesCodec: the
// golden bytes the codec's output is compared with.  Also a field-by-field
// comparison of two records that names the field that differs.
#pragma once

#include "model/DefaultPorts.h"
#include "model/PreferencesRecord.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace golden {

// Appends values in big-endian order, most significant byte first.
class Bytes {
public:
    // Both writers keep only the low four bytes of v, so -1 comes out as ff ff ff ff from either
    // one.
    void int32(int64_t v) { be(uint64_t(uint32_t(int32_t(v))), 4); }
    void uint32(int64_t v) { be(uint64_t(uint32_t(v)), 4); }
    // The double's bit pattern, copied out unchanged, goes out as eight big-endian bytes.
    void dbl(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        be(bits, 8);
    }
    void boolean(bool v) { data.append(v ? '\x01' : '\x00'); }
    // A one-byte length, then the UTF-8 bytes with no terminator.
    void text(const QString &s)
    {
        const QByteArray u = s.toUtf8();
        data.append(char(u.size()));
        data.append(u);
    }
    QByteArray data;

private:
    // Writes the low n bytes of v from byte n-1 down to byte 0; v = 0x01020304 with n = 4 gives 01
    // 02 03 04.
    void be(uint64_t v, int n)
    {
        for (int k = n - 1; k >= 0; --k)
            data.append(char((v >> (8 * k)) & 0xff));
    }
};

// Texts must be at most 255 bytes here (the layout has no longer ones).
inline QByteArray encode(const PreferencesRecord &r)
{
    Bytes b;
    // 100 four-byte zeros make the 400-byte header, so field 2 starts at offset 400.
    for (int i = 0; i < 100; ++i) // 1: header
        b.int32(0);
    // Fields 2 and 3 are always empty texts, one zero length byte each, which is why field 3 sits
    // at 401 and field 4 at 402.
    b.text(QString());                          // 2 @400
    b.text(QString());                          // 3 @401
    b.dbl(r.ourLat);                            // 4 @402
    b.dbl(r.ourLon);                            // 5 @410
    b.int32(r.maxZCountError);                  // 6 @418
    b.int32(r.zCountOffset);                    // 7 @422
    b.int32(r.halfKHzChannels);                   // 8 @426
    b.boolean(r.noUpdateCheck);                 // 9 @430
    b.uint32(r.lastUpdateCheckVersion);         // 10 @431
    b.boolean(r.allMsgTypes);                   // 11 @435
    b.dbl(r.audioFileSettings.tunedFreq);       // 12 @436
    b.dbl(r.audioFileSettings.bandwidth);       // 13 @444
    b.uint32(r.audioFileSettings.deviceNumber); // 14 @452
    b.uint32(r.minimumCountsToDisplay);         // 15 @456
    b.boolean(r.useSdrDx);                      // 16 @460
    b.uint32(r.sdrDxPort);                      // 17 @461
    b.boolean(r.autoSave);                      // 18 @465
    b.uint32(r.mapZoom);                    // 19 @466
    b.uint32(r.mapHeight);                 // 20 @470
    b.uint32(r.mapWidth);                  // 21 @474
    b.dbl(r.mapLatCenter);                 // 22 @478
    b.dbl(r.mapLonCenter);                 // 23 @486
    b.boolean(r.showCountsInMap);          // 24 @494
    b.boolean(r.showAllStationsInMap);     // 25 @495
    // The offsets end here because this text's length varies and moves every field after it.
    b.text(r.tcpSocketSdrAddress);         // 26 @496
    b.uint32(r.sdrDxUdpPort);              // 27
    b.uint32(r.tcpSocketSdrPort);          // 28
    b.uint32(r.udpSocketPort);             // 29
    b.int32(r.minusFreq);                  // 30
    b.uint32(r.plusFreq);                  // 31
    b.uint32(r.stepSize);                  // 32
    b.uint32(r.searchStep);                // 33
    b.text(r.iqMonitorDirectory);          // 34
    b.uint32(r.fileWaitTime);              // 35
    b.text(r.sdrIpAddress);                // 36
    b.uint32(r.sdrPort);                   // 37
    b.uint32(r.sdrIfGain);                 // 38
    b.uint32(r.sdrRfGain);                 // 39
    b.uint32(r.sdrSampleRateIndex);        // 40
    // Each list is written as a uint32 count followed by its elements.
    b.uint32(r.ignoreStations.size());     // 41
    for (const QString &s : r.ignoreStations)
        b.text(s);
    b.text(r.iqDirectory);      // 42
    b.text(r.decodesDirectory); // 43
    b.int32(0);                      // 44
    b.uint32(r.unidsToHide.size());  // 45
    for (int64_t k : r.unidsToHide)
        b.uint32(k);
    b.boolean(r.sdrWatchdog);  // 46
    // The trailer is 10000 zero int32s, 40000 bytes.
    for (int i = 0; i < 10000; ++i) // 47: trailer
        b.int32(0);
    return b.data;
}

// The settings a run without a file writes at quit (defaults, search step 1,
// every other setting at its initial value).
inline PreferencesRecord startupDefaults()
{
    // Every field not set here keeps the value PreferencesRecord starts with.
    PreferencesRecord r;
    r.ourLat = 40.0;
    r.ourLon = -77.0;
    r.maxZCountError = 15;
    r.zCountOffset = 24;
    r.audioFileSettings.tunedFreq = 300.0;
    r.audioFileSettings.bandwidth = 4.0;
    r.stepSize = 1;
    r.searchStep = 1;
    r.minimumCountsToDisplay = 1;
    r.sdrDxPort = DefaultPorts::kSdrDxTuning;
    r.sdrIpAddress = QStringLiteral("127.0.0.1");
    r.sdrPort = DefaultPorts::kReceiver;
    return r;
}

// Lists element by element: QList's own == hands the data pointers of two
// empty lists (one of them null) to a memory comparison, which UBSan flags.
template<class List>
void expectSameList(const List &a, const List &b, const char *name)
{
    // An ASSERT failure returns only from this helper, so expectSamePersisted still compares the
    // fields after the list.
    ASSERT_EQ(a.size(), b.size()) << name;
    for (qsizetype i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << name << '[' << i << ']';
}

// #f puts the field's name in the failure message; the macro is undefined right after use, so it
// does not leak into files that include this header.
#define GOLDEN_EXPECT_FIELD(f) EXPECT_EQ(a.f, b.f) << #f
// Compares the fields that encode takes from the record, in file order; fields 2, 3 and 44 are
// left out because encode writes fixed values for them.
inline void expectSamePersisted(const PreferencesRecord &a, const PreferencesRecord &b)
{
    GOLDEN_EXPECT_FIELD(ourLat);
    GOLDEN_EXPECT_FIELD(ourLon);
    GOLDEN_EXPECT_FIELD(maxZCountError);
    GOLDEN_EXPECT_FIELD(zCountOffset);
    GOLDEN_EXPECT_FIELD(halfKHzChannels);
    GOLDEN_EXPECT_FIELD(noUpdateCheck);
    GOLDEN_EXPECT_FIELD(lastUpdateCheckVersion);
    GOLDEN_EXPECT_FIELD(allMsgTypes);
    GOLDEN_EXPECT_FIELD(audioFileSettings.tunedFreq);
    GOLDEN_EXPECT_FIELD(audioFileSettings.bandwidth);
    GOLDEN_EXPECT_FIELD(audioFileSettings.deviceNumber);
    GOLDEN_EXPECT_FIELD(minimumCountsToDisplay);
    GOLDEN_EXPECT_FIELD(useSdrDx);
    GOLDEN_EXPECT_FIELD(sdrDxPort);
    GOLDEN_EXPECT_FIELD(autoSave);
    GOLDEN_EXPECT_FIELD(mapZoom);
    GOLDEN_EXPECT_FIELD(mapHeight);
    GOLDEN_EXPECT_FIELD(mapWidth);
    GOLDEN_EXPECT_FIELD(mapLatCenter);
    GOLDEN_EXPECT_FIELD(mapLonCenter);
    GOLDEN_EXPECT_FIELD(showCountsInMap);
    GOLDEN_EXPECT_FIELD(showAllStationsInMap);
    GOLDEN_EXPECT_FIELD(tcpSocketSdrAddress);
    GOLDEN_EXPECT_FIELD(sdrDxUdpPort);
    GOLDEN_EXPECT_FIELD(tcpSocketSdrPort);
    GOLDEN_EXPECT_FIELD(udpSocketPort);
    GOLDEN_EXPECT_FIELD(minusFreq);
    GOLDEN_EXPECT_FIELD(plusFreq);
    GOLDEN_EXPECT_FIELD(stepSize);
    GOLDEN_EXPECT_FIELD(searchStep);
    GOLDEN_EXPECT_FIELD(iqMonitorDirectory);
    GOLDEN_EXPECT_FIELD(fileWaitTime);
    GOLDEN_EXPECT_FIELD(sdrIpAddress);
    GOLDEN_EXPECT_FIELD(sdrPort);
    GOLDEN_EXPECT_FIELD(sdrIfGain);
    GOLDEN_EXPECT_FIELD(sdrRfGain);
    GOLDEN_EXPECT_FIELD(sdrSampleRateIndex);
    expectSameList(a.ignoreStations, b.ignoreStations, "ignoreStations");
    GOLDEN_EXPECT_FIELD(iqDirectory);
    GOLDEN_EXPECT_FIELD(decodesDirectory);
    expectSameList(a.unidsToHide, b.unidsToHide, "unidsToHide");
    GOLDEN_EXPECT_FIELD(sdrWatchdog);
}
#undef GOLDEN_EXPECT_FIELD

} // namespace golden
