/*
 * Checks PreferencesCodec's binary layout and its reading rules. Each test builds a
 * PreferencesRecord, mostly from everyFieldChanged. It turns the record into bytes with write or
 * golden::encode, reads bytes back with read and compares the result through
 * golden::expectSamePersisted. The bytes are a 400-byte header, then two reserved texts of one
 * length byte each, then big-endian fields from offset 402, with the lists and a 40001-byte tail
 * at the end. The tests fix offsets, how 32-bit fields wrap or clamp values, and how read treats
 * reserved bytes, cut files, oversized counts and long texts.
 */
#include "model/PreferencesCodec.h"
#include "model/DefaultPorts.h"
#include "GoldenPrefsEncoder.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

// Sets each persisted field away from zero, so a field written out of place or left unread shows
// in a comparison; the lists also carry an empty text and the keys 0 and 2^32 - 1 as edge items.
PreferencesRecord everyFieldChanged()
{
    PreferencesRecord r;
    r.ourLat = 51.4779;
    r.ourLon = -0.0015;
    r.maxZCountError = 9;
    r.zCountOffset = -18;
    r.halfKHzChannels = 1;
    r.noUpdateCheck = true;
    r.lastUpdateCheckVersion = 150;
    r.allMsgTypes = true;
    r.audioFileSettings.tunedFreq = 304.5;
    r.audioFileSettings.bandwidth = 2.75;
    r.audioFileSettings.deviceNumber = 3;
    r.minimumCountsToDisplay = 4;
    r.useSdrDx = true;
    r.sdrDxPort = 58084;
    r.autoSave = true;
    r.mapZoom = 2048;
    r.mapHeight = 610; // height and width differ: a swap shows
    r.mapWidth = 987;
    r.mapLatCenter = 44.25;
    r.mapLonCenter = -68.5;
    r.showCountsInMap = true;
    r.showAllStationsInMap = true;
    r.tcpSocketSdrAddress = QStringLiteral("192.168.1.40");
    r.sdrDxUdpPort = 7355;
    r.tcpSocketSdrPort = 7356;
    r.udpSocketPort = 7357;
    r.minusFreq = -40;
    r.plusFreq = 30;
    r.stepSize = 5;
    r.searchStep = 2;
    r.iqMonitorDirectory = QStringLiteral("/data/recordings/Ångström");
    r.fileWaitTime = 12;
    r.sdrIpAddress = QStringLiteral("10.0.0.7");
    r.sdrPort = 50001;
    r.sdrIfGain = -6; // IF and RF gains differ: a swap shows
    r.sdrRfGain = 20;
    r.sdrSampleRateIndex = 2;
    r.ignoreStations = {QStringLiteral("Hagen"), QString(), QStringLiteral("Île Vierge")};
    r.iqDirectory = QStringLiteral("/data/iq/a.wav");
    r.decodesDirectory = QStringLiteral("/data/decodes/b.dec");
    r.unidsToHide = {0, 4294967295LL, 123456};
    r.sdrWatchdog = true;
    return r;
}

// Reads the big-endian 32-bit value at a byte offset; the offset is not checked against the
// array's size.
quint32 be32At(const QByteArray &d, int offset) { return qFromBigEndian<quint32>(d.constData() + offset); }

} // namespace

TEST(PreferencesCodec, FileSizesAndDefaultsMatchTheLayout)
{
    const QByteArray defaults = PreferencesCodec::write(golden::startupDefaults());
    // The startup defaults take 9 bytes more than the all-zero record's 40562; since the fields
    // have fixed places, the extra bytes lie in the variable-length parts the defaults fill in.
    EXPECT_EQ(defaults.size(), 40571);
    EXPECT_EQ(defaults, golden::encode(golden::startupDefaults()));
    EXPECT_EQ(PreferencesCodec::write(PreferencesRecord()).size(), 40562);
    // A default-constructed record encodes as zeros only, so later tests can build an all-zero
    // file of this size by hand.
    EXPECT_EQ(PreferencesCodec::write(PreferencesRecord()), QByteArray(40562, '\0'));

    PreferencesRecord r;
    PreferencesCodec::setDefaults(r);
    // setDefaults alone does not give the startup record; with searchStep set to 1, the two must
    // persist the same.
    r.searchStep = 1;
    golden::expectSamePersisted(r, golden::startupDefaults());
}

TEST(PreferencesCodec, EveryFieldWrittenInItsPlaceAndReadBack)
{
    const PreferencesRecord original = everyFieldChanged();
    const QByteArray bytes = PreferencesCodec::write(original);
    ASSERT_EQ(bytes, golden::encode(original));
    // The two pairs that are easy to swap, at their fixed offsets.
    EXPECT_EQ(be32At(bytes, 470), 610u);
    // Only the map pair is checked by offset. The gain pair shows in the read below, where IF gain
    // comes back wrapped and RF gain as 20.
    EXPECT_EQ(be32At(bytes, 474), 987u);

    PreferencesRecord back;
    PreferencesCodec::read(golden::encode(original), back);
    PreferencesRecord expected = original;
    expected.sdrIfGain = 4294967290LL; // a UInt32 field: -6 comes back as 2^32 - 6
    golden::expectSamePersisted(back, expected);
}

TEST(PreferencesCodec, AllZeroFileReadsAsZeroWithTheClamps)
{
    PreferencesRecord r = everyFieldChanged(); // everything must be overwritten
    PreferencesCodec::read(QByteArray(40562, '\0'), r);

    // These are the fields read lifts from zero: minimum counts and step size to 1, both ports to
    // their defaults, file wait to 3, and the empty SDR address to 127.0.0.1.
    PreferencesRecord expected;
    expected.minimumCountsToDisplay = 1;
    expected.sdrDxPort = DefaultPorts::kSdrDxTuning;
    expected.stepSize = 1;
    expected.fileWaitTime = 3;
    expected.sdrIpAddress = QStringLiteral("127.0.0.1");
    expected.sdrPort = DefaultPorts::kReceiver;
    golden::expectSamePersisted(r, expected);
}

TEST(PreferencesCodec, StoredValuesComeBackAsTheirFieldsKeepThem)
{
    struct Case {
        const char *what;
        void (*set)(PreferencesRecord &);
        qint64 (*get)(const PreferencesRecord &);
        // Held as qint64 so that both wrapped UInt32 values and negative Int32 values fit.
        qint64 expected;
    };
    // Worked values: a file wait below 3 (0, 1, 2 or -1) reads back as 3, while 40 stays. A UInt32
    // field turns -10 into 2^32 - 10 = 4294967286 and -5 into 4294967291, which is above zero, so
    // the step-size lift does not catch it. 0x100000005 keeps only its low 32 bits, 5. An Int32
    // field keeps -300, and the low 32 bits of 0x1FFFFFFFF, all ones, read as -1. A zero port
    // becomes its default, but -1 stored as 4294967295 is kept.
    const Case cases[] = {
        {"wait 0", [](PreferencesRecord &r) { r.fileWaitTime = 0; },
         [](const PreferencesRecord &r) { return r.fileWaitTime; }, 3},
        {"wait 1", [](PreferencesRecord &r) { r.fileWaitTime = 1; },
         [](const PreferencesRecord &r) { return r.fileWaitTime; }, 3},
        {"wait 2", [](PreferencesRecord &r) { r.fileWaitTime = 2; },
         [](const PreferencesRecord &r) { return r.fileWaitTime; }, 3},
        {"wait 3", [](PreferencesRecord &r) { r.fileWaitTime = 3; },
         [](const PreferencesRecord &r) { return r.fileWaitTime; }, 3},
        {"wait 40", [](PreferencesRecord &r) { r.fileWaitTime = 40; },
         [](const PreferencesRecord &r) { return r.fileWaitTime; }, 40},
        {"wait -1", [](PreferencesRecord &r) { r.fileWaitTime = -1; },
         [](const PreferencesRecord &r) { return r.fileWaitTime; }, 3},
        {"RF gain -10", [](PreferencesRecord &r) { r.sdrRfGain = -10; },
         [](const PreferencesRecord &r) { return r.sdrRfGain; }, 4294967286LL},
        {"beyond 32 bits", [](PreferencesRecord &r) { r.mapZoom = 0x100000005LL; },
         [](const PreferencesRecord &r) { return r.mapZoom; }, 5},
        {"Int32 keeps sign", [](PreferencesRecord &r) { r.minusFreq = -300; },
         [](const PreferencesRecord &r) { return r.minusFreq; }, -300},
        {"Int32 low bits", [](PreferencesRecord &r) { r.zCountOffset = 0x1FFFFFFFFLL; },
         [](const PreferencesRecord &r) { return r.zCountOffset; }, -1},
        {"step -5 stays large", [](PreferencesRecord &r) { r.stepSize = -5; },
         [](const PreferencesRecord &r) { return r.stepSize; }, 4294967291LL},
        {"step 0", [](PreferencesRecord &r) { r.stepSize = 0; },
         [](const PreferencesRecord &r) { return r.stepSize; }, 1},
        {"min counts 0", [](PreferencesRecord &r) { r.minimumCountsToDisplay = 0; },
         [](const PreferencesRecord &r) { return r.minimumCountsToDisplay; }, 1},
        {"SdrDx port 0", [](PreferencesRecord &r) { r.sdrDxPort = 0; },
         [](const PreferencesRecord &r) { return r.sdrDxPort; }, DefaultPorts::kSdrDxTuning},
        {"SDR port 0", [](PreferencesRecord &r) { r.sdrPort = 0; },
         [](const PreferencesRecord &r) { return r.sdrPort; }, DefaultPorts::kReceiver},
        {"no sound input stays none", [](PreferencesRecord &r) { r.audioFileSettings.deviceNumber = -1; },
         [](const PreferencesRecord &r) { return r.audioFileSettings.deviceNumber; }, -1},
        {"sound input row 2", [](PreferencesRecord &r) { r.audioFileSettings.deviceNumber = 2; },
         [](const PreferencesRecord &r) { return r.audioFileSettings.deviceNumber; }, 2},
        {"SdrDx port -1 not a port", [](PreferencesRecord &r) { r.sdrDxPort = -1; },
         [](const PreferencesRecord &r) { return r.sdrDxPort; }, 4294967295LL},
    };
    for (const Case &c : cases) {
        PreferencesRecord r = everyFieldChanged();
        c.set(r);
        PreferencesRecord back;
        PreferencesCodec::read(PreferencesCodec::write(r), back);
        EXPECT_EQ(c.get(back), c.expected) << c.what;
    }
}

TEST(PreferencesCodec, ReservedPartsAreIgnoredWhateverTheyHold)
{
    const PreferencesRecord original = everyFieldChanged();
    const QByteArray clean = golden::encode(original);
    // Header full of bytes, two reserved texts with content, reserved Int32 set.
    QByteArray dirty(400, '\xAB');
    // The reserved texts now hold 3 and 2 bytes, so dirty is 5 bytes longer than clean and every
    // later field moves by 5.
    dirty.append("\x03"
                 "abc"
                 "\x02"
                 "de",
                 7);
    dirty.append(clean.mid(402));
    // The reserved Int32 is found from the end because of that shift. Counting back from the end:
    // the 40001-byte tail, the three 4-byte hide keys, their 4-byte count, and then the reserved
    // value's 4 bytes.
    const int reservedInt = dirty.size() - 40000 - 1 - 4 * 3 - 4 - 4;
    qToBigEndian<quint32>(0xDEADBEEF, dirty.data() + reservedInt);

    PreferencesRecord back, expected;
    PreferencesCodec::read(clean, expected);
    PreferencesCodec::read(dirty, back);
    golden::expectSamePersisted(back, expected);
}

TEST(PreferencesCodec, ShortFilesReadWhatTheyHoldAndTakeDefaultsForTheRest)
{
    // An empty file (a crash while writing it, a full disk) starts like a
    // first run, not with a Z-count tolerance of 0 that never counts again.
    {
        PreferencesRecord r = everyFieldChanged();
        PreferencesCodec::read(QByteArray(), r);
        PreferencesRecord expected = golden::startupDefaults();
        expected.sdrDxPort = DefaultPorts::kSdrDxTuning;
        expected.fileWaitTime = 3;
        golden::expectSamePersisted(r, expected);
    }
    const QByteArray full = golden::encode(everyFieldChanged());
    // Every cut through the fields, and a few through the trailer.
    for (int n = 0; n <= full.size(); n += (n < 800 ? 1 : 4999)) {
        PreferencesRecord r = everyFieldChanged();
        PreferencesCodec::read(full.left(n), r);
        // ourLat is the 8-byte double at 402 to 409, so any cut before 410 leaves its default of
        // 40.
        if (n < 410) {
            EXPECT_EQ(r.ourLat, 40.0) << n;
        }
        // maxZCountError is the Int32 at 418 to 421, after ourLon. A cut inside it keeps the
        // default of 15, so read takes a field only when all of its bytes are there.
        if (n < 422) {
            EXPECT_EQ(r.maxZCountError, 15) << n;
        }
        EXPECT_GE(r.fileWaitTime, 3) << n;
        EXPECT_FALSE(r.sdrIpAddress.isEmpty()) << n;
        EXPECT_LE(r.ignoreStations.size(), 3) << n;
        EXPECT_LE(r.unidsToHide.size(), 3) << n;
    }
    // Cut right after the map centre: what came before is kept, what came
    // after takes its default.
    PreferencesRecord r;
    // 494 is where the map centre ends: lat centre at 478 and lon centre at 486, 8 bytes each,
    // after the map sizes at 470 and 474.
    PreferencesCodec::read(full.left(494), r);
    EXPECT_EQ(r.maxZCountError, 9);
    EXPECT_EQ(r.mapWidth, 987);
    EXPECT_EQ(r.mapLonCenter, -68.5);
    EXPECT_FALSE(r.showCountsInMap);
    EXPECT_EQ(r.sdrPort, DefaultPorts::kReceiver);
    EXPECT_EQ(r.sdrIpAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.searchStep, 1);
    EXPECT_TRUE(r.ignoreStations.isEmpty());
}

TEST(PreferencesCodec, ListCountsAreBoundedByTheBytesLeft)
{
    PreferencesRecord defaults = golden::startupDefaults();
    QByteArray bytes = golden::encode(defaults);
    // The ignore-list count sits after the SDR port (540 with the defaults'
    // texts), IF gain, RF gain and sample-rate index.
    ASSERT_EQ(be32At(bytes, 540), uint32_t(DefaultPorts::kReceiver));
    // 556 = 540 plus four 4-byte fields: SDR port, IF gain, RF gain and sample-rate index.
    const int countAt = 556;
    qToBigEndian<quint32>(0xFFFFFFFF, bytes.data() + countAt);
    PreferencesRecord r;
    // A count of 2^32 - 1 is bounded by the bytes left after it, since each text needs at least
    // its length byte. Reading that many texts uses up the file, so the hide-key list stays empty.
    PreferencesCodec::read(bytes, r);
    EXPECT_EQ(r.ignoreStations.size(), bytes.size() - countAt - 4); // one empty text per byte left
    EXPECT_TRUE(r.unidsToHide.isEmpty());

    // A hide-key count past a file that ends there.
    QByteArray cut = golden::encode(defaults).left(bytes.size() - 40000 - 1 - 4);
    // A count of 2^32 - 1 followed by only 4 bytes is bounded to one key, which reads as 7.
    cut.append("\xFF\xFF\xFF\xFF\x00\x00\x00\x07", 8);
    PreferencesCodec::read(cut, r);
    EXPECT_EQ(r.unidsToHide, QList<qint64>{7});
}

TEST(PreferencesCodec, LongTextsAreCutAtACharacterAndKeepTheLayout)
{
    PreferencesRecord r = everyFieldChanged();
    r.iqMonitorDirectory = QString(300, QChar(0x00E9));                                // 600 bytes of UTF-8
    r.ignoreStations = {QString(100, QLatin1Char('x')) + QString(100, QChar(0x20AC))}; // 400 bytes
    const QByteArray bytes = PreferencesCodec::write(r);
    PreferencesRecord back;
    PreferencesCodec::read(bytes, back);
    // A text holds at most 255 bytes. 128 two-byte characters would need 256, so 127 are kept. 100
    // ASCII bytes plus 51 three-byte characters make 253, and one more character would make 256.
    EXPECT_EQ(back.iqMonitorDirectory, QString(127, QChar(0x00E9))); // 254 bytes
    EXPECT_EQ(back.ignoreStations.value(0), QString(100, QLatin1Char('x')) + QString(51, QChar(0x20AC)));
    // The fields after the shortened texts still read correctly, so the cut texts do not move the
    // rest of the layout.
    EXPECT_EQ(back.fileWaitTime, 12);
    EXPECT_EQ(back.sdrIpAddress, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(back.unidsToHide, r.unidsToHide);
    EXPECT_TRUE(back.sdrWatchdog);
}
