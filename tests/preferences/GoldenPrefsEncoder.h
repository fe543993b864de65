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

class Bytes {
public:
    void int32(int64_t v) { be(uint64_t(uint32_t(int32_t(v))), 4); }
    void uint32(int64_t v) { be(uint64_t(uint32_t(v)), 4); }
    void dbl(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        be(bits, 8);
    }
    void boolean(bool v) { data.append(v ? '\x01' : '\x00'); }
    void text(const QString &s)
    {
        const QByteArray u = s.toUtf8();
        data.append(char(u.size()));
        data.append(u);
    }
    QByteArray data;

private:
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
    for (int i = 0; i < 100; ++i) // 1: header
        b.int32(0);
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
    b.uint32(r.prefsAMZoom);                    // 19 @466
    b.uint32(r.prefsMapHeight);                 // 20 @470
    b.uint32(r.prefsMapWidth);                  // 21 @474
    b.dbl(r.prefsMapLatCenter);                 // 22 @478
    b.dbl(r.prefsMapLonCenter);                 // 23 @486
    b.boolean(r.prefsShowCountsInMap);          // 24 @494
    b.boolean(r.prefsShowAllStationsInMap);     // 25 @495
    b.text(r.prefsTCPSocketSDRAddress);         // 26 @496
    b.uint32(r.prefsSdrDxUdpPort);              // 27
    b.uint32(r.prefsTCPSocketSDRPort);          // 28
    b.uint32(r.prefsUDPSocketPort);             // 29
    b.int32(r.prefsMinusFreq);                  // 30
    b.uint32(r.prefsPlusFreq);                  // 31
    b.uint32(r.prefsStepSize);                  // 32
    b.uint32(r.prefsSearchStep);                // 33
    b.text(r.prefsIqMonitorDirectory);          // 34
    b.uint32(r.prefsFileWaitTime);              // 35
    b.text(r.prefsSdrIpAddress);                // 36
    b.uint32(r.prefsSdrPort);                   // 37
    b.uint32(r.prefsSdrIfGain);                 // 38
    b.uint32(r.prefsSdrRfGain);                 // 39
    b.uint32(r.prefsSdrSampleRateIndex);        // 40
    b.uint32(r.prefsIgnoreStations.size());     // 41
    for (const QString &s : r.prefsIgnoreStations)
        b.text(s);
    b.text(r.prefsIqDirectory);      // 42
    b.text(r.prefsDecodesDirectory); // 43
    b.int32(0);                      // 44
    b.uint32(r.unidsToHide.size());  // 45
    for (int64_t k : r.unidsToHide)
        b.uint32(k);
    b.boolean(r.prefsSdrWatchdog);  // 46
    for (int i = 0; i < 10000; ++i) // 47: trailer
        b.int32(0);
    return b.data;
}

// The settings a run without a file writes at quit (defaults, search step 1,
// every other setting at its initial value).
inline PreferencesRecord startupDefaults()
{
    PreferencesRecord r;
    r.ourLat = 40.0;
    r.ourLon = -77.0;
    r.maxZCountError = 15;
    r.zCountOffset = 24;
    r.audioFileSettings.tunedFreq = 300.0;
    r.audioFileSettings.bandwidth = 4.0;
    r.prefsStepSize = 1;
    r.prefsSearchStep = 1;
    r.minimumCountsToDisplay = 1;
    r.sdrDxPort = DefaultPorts::kSdrDxTuning;
    r.prefsSdrIpAddress = QStringLiteral("127.0.0.1");
    r.prefsSdrPort = DefaultPorts::kReceiver;
    return r;
}

// Lists element by element: QList's own == hands the data pointers of two
// empty lists (one of them null) to a memory comparison, which UBSan flags.
template<class List>
void expectSameList(const List &a, const List &b, const char *name)
{
    ASSERT_EQ(a.size(), b.size()) << name;
    for (qsizetype i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << name << '[' << i << ']';
}

#define GOLDEN_EXPECT_FIELD(f) EXPECT_EQ(a.f, b.f) << #f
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
    GOLDEN_EXPECT_FIELD(prefsAMZoom);
    GOLDEN_EXPECT_FIELD(prefsMapHeight);
    GOLDEN_EXPECT_FIELD(prefsMapWidth);
    GOLDEN_EXPECT_FIELD(prefsMapLatCenter);
    GOLDEN_EXPECT_FIELD(prefsMapLonCenter);
    GOLDEN_EXPECT_FIELD(prefsShowCountsInMap);
    GOLDEN_EXPECT_FIELD(prefsShowAllStationsInMap);
    GOLDEN_EXPECT_FIELD(prefsTCPSocketSDRAddress);
    GOLDEN_EXPECT_FIELD(prefsSdrDxUdpPort);
    GOLDEN_EXPECT_FIELD(prefsTCPSocketSDRPort);
    GOLDEN_EXPECT_FIELD(prefsUDPSocketPort);
    GOLDEN_EXPECT_FIELD(prefsMinusFreq);
    GOLDEN_EXPECT_FIELD(prefsPlusFreq);
    GOLDEN_EXPECT_FIELD(prefsStepSize);
    GOLDEN_EXPECT_FIELD(prefsSearchStep);
    GOLDEN_EXPECT_FIELD(prefsIqMonitorDirectory);
    GOLDEN_EXPECT_FIELD(prefsFileWaitTime);
    GOLDEN_EXPECT_FIELD(prefsSdrIpAddress);
    GOLDEN_EXPECT_FIELD(prefsSdrPort);
    GOLDEN_EXPECT_FIELD(prefsSdrIfGain);
    GOLDEN_EXPECT_FIELD(prefsSdrRfGain);
    GOLDEN_EXPECT_FIELD(prefsSdrSampleRateIndex);
    expectSameList(a.prefsIgnoreStations, b.prefsIgnoreStations, "prefsIgnoreStations");
    GOLDEN_EXPECT_FIELD(prefsIqDirectory);
    GOLDEN_EXPECT_FIELD(prefsDecodesDirectory);
    expectSameList(a.unidsToHide, b.unidsToHide, "unidsToHide");
    GOLDEN_EXPECT_FIELD(prefsSdrWatchdog);
}
#undef GOLDEN_EXPECT_FIELD

} // namespace golden
