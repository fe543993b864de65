// The encoder's output checked by a decoder nobody here wrote: gpsdecode
// (gpsd-clients) reads the RTCM SC-104 serial bytes and must report the same
// message types, station IDs, Z-counts, sequence numbers and lengths.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <set>

#include "dgpsgen/band.h"
#include "dgpsgen/rtcm.h"

using namespace dgpsgen;

namespace {

// Both tests skip when nothing exists at this fixed path.
const char *kGpsdecode = "/usr/bin/gpsdecode";

// One RTCM2 report from gpsdecode; any field missing from the line is -1.
struct Decoded {
    int type, stationId, zcount, seq, length;
    QString line;
};

// Finds "name":number in a JSON line. zcount comes in seconds and is divided by 0.6 and rounded to
// whole counts, so 1234.2 s becomes 2057.
int field(const QString &line, const QString &name)
{
    QRegularExpression re(QStringLiteral("\"%1\":(-?[0-9.]+)").arg(name));
    QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? static_cast<int>(std::lround(m.captured(1).toDouble() * (name == "zcount" ? 1 / 0.6 : 1)))
                        : -1;
}

// Writes all bytes to stdin and closes it, so gpsdecode sees end of input and exits; each wait
// allows 60 s. Only RTCM2 lines are kept, in output order.
std::vector<Decoded> runGpsdecode(const std::vector<uint8_t> &bytes)
{
    QProcess p;
    p.start(QString::fromLatin1(kGpsdecode), QStringList());
    EXPECT_TRUE(p.waitForStarted(60000));
    p.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    std::vector<Decoded> out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (!line.contains(QStringLiteral("\"class\":\"RTCM2\"")))
            continue;
        out.push_back({field(line, "type"), field(line, "station_id"), field(line, "zcount"), field(line, "seqnum"),
                       field(line, "length"), line});
    }
    return out;
}

} // namespace

TEST(GpsdecodeCheck, ScheduledStreamOfEveryTypeDecodesAlike)
{
    if (!QFile::exists(QString::fromLatin1(kGpsdecode)))
        GTEST_SKIP() << "gpsdecode not installed";

    // A station whose schedule sends every type within a few minutes.
    BandConfig cfg;
    // 1000 samples/s for 300 one-second blocks puts five minutes of the station at the centre
    // frequency.
    cfg.sampleRate = 1000;
    cfg.centreHz = 300000;
    cfg.startUnix = 1709331305;
    cfg.gpsUtcOffsetS = 18;
    StationConfig s;
    s.channelKHz = 300;
    s.baud = 200;
    s.stationId = 687;
    s.schedule.satellites = 12; // frames of 1..3 satellites: lengths 2, 4, 5
    s.schedule.type3PeriodS = 40;
    s.schedule.type7PeriodS = 70;
    s.schedule.type16PeriodS = 100;
    s.schedule.almanacBeacons = 2;
    s.schedule.text = "TEST TRANSMISSION";
    s.firstMessageAtS = 0;
    cfg.stations.push_back(s);
    BandSynthesizer band(cfg);
    std::vector<std::complex<float>> buf(1000);
    for (int i = 0; i < 300; ++i)
        band.generate(buf.data(), buf.size());
    band.finish();

    // All truth words are concatenated in transmission order into one serial stream.
    std::vector<uint32_t> words;
    std::set<int> types;
    for (const TruthMessage &m : band.truth()) {
        words.insert(words.end(), m.words.begin(), m.words.end());
        types.insert(m.type);
    }
    EXPECT_EQ(types, (std::set<int>{3, 6, 7, 9, 16}));

    std::vector<Decoded> got = runGpsdecode(rtcmPackSerial(words));
    // Decoded reports must match truth messages one for one, in order.
    ASSERT_EQ(got.size(), band.truth().size());
    for (size_t i = 0; i < got.size(); ++i) {
        const TruthMessage &t = band.truth()[i];
        SCOPED_TRACE(got[i].line.toStdString());
        EXPECT_EQ(got[i].type, t.type);
        EXPECT_EQ(got[i].stationId, t.stationId);
        EXPECT_EQ(got[i].zcount, t.zcount);
        EXPECT_EQ(got[i].seq, t.sequence);
        EXPECT_EQ(got[i].length, t.length);
    }
}

TEST(GpsdecodeCheck, ContentOfPositionCorrectionsAndText)
{
    if (!QFile::exists(QString::fromLatin1(kGpsdecode)))
        GTEST_SKIP() << "gpsdecode not installed";
    // Frames are built directly, without the synthesiser; append encodes each frame onto the end
    // of words.
    bc::RtcmFrameBuilder frames;
    std::vector<uint32_t> words;
    double x, y, z;
    // ECEF of 50° N, 1.5° W, 30 m. gpsdecode must print x to two decimals.
    wgs84ToEcef(50.0, -1.5, 30.0, &x, &y, &z);
    bc::RtcmFrame m3 = rtcmType3(x, y, z);
    m3.stationId = 12;
    frames.append(m3, words);
    SatCorrection a;
    a.prn = 7;
    a.udre = 1;
    a.prcM = -12.34;
    a.rrcMps = 0.05;
    a.iod = 77;
    // The second correction differs in PRN, scale flag and a correction of 300.16 m.
    SatCorrection b = a;
    b.prn = 32;
    b.scale = 1;
    b.prcM = 300.16;
    bc::RtcmFrame m9 = rtcmType9({a, b});
    m9.stationId = 12;
    frames.append(m9, words);
    bc::RtcmFrame m16 = rtcmType16("DGPS OK");
    m16.stationId = 12;
    frames.append(m16, words);

    std::vector<Decoded> got = runGpsdecode(rtcmPackSerial(words));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].line.contains(QStringLiteral("\"x\":%1").arg(x, 0, 'f', 2))) << got[0].line.toStdString();
    // Matches gpsdecode's fixed-decimal text for the first satellite's fields.
    EXPECT_TRUE(got[1].line.contains(QStringLiteral("\"ident\":7,\"udre\":1,\"iod\":77,\"prc\":-12.340,\"rrc\":0.050")))
        << got[1].line.toStdString();
    EXPECT_TRUE(got[1].line.contains(QStringLiteral("\"prc\":300.160"))) << got[1].line.toStdString();
    EXPECT_TRUE(got[2].line.contains(QStringLiteral("\"message\":\"DGPS OK\""))) << got[2].line.toStdString();
}
