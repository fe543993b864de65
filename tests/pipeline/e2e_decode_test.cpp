// End to end through the real library: dgpsgen writes a 60 s recording at
// 250 kS/s centred on 300 kHz with ten stations (both bauds, whole and half
// kHz, one ID unknown to the table) and its ground truth; beacon-decode,
// loading libbeaconcore through the application's binding, must count every
// complete message of the truth for each station, the half-kHz stations only
// with --half, the unknown one as an unidentified event; 24/32-bit int and
// float recordings and blocks of 62720 frames give the same counts; a USB
// audio recording of two stations decodes both.  On a reference station's
// schedule (type 9 frames of 1..3 satellites, null frames back to back that
// share a Z-count at 200 Bd, types 3, 7 and 16 in between) every frame of
// the truth counts exactly once, over a table of seeds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

#ifndef DGPSGEN_PATH
#error "DGPSGEN_PATH must be defined"
#endif

namespace {

const QStringList kStations = {"287:100:101:14", "289.5:200:102:14", "292:200:103:14",   "295.5:100:104:14",
                               "298:100:105:14", "301:200:106:14",   "304.5:200:107:14", "310:100:108:14",
                               "316:200:109:14", "320:100:555:14"};

const char *kTable = "287;100;101;101;101;Alpha;Testland;50;10\n"
                     "289.5;200;102;102;102;Bravo;Testland;50;10\n"
                     "292;200;103;103;103;Charlie;Testland;50;10\n"
                     "295.5;100;104;104;104;Delta;Testland;50;10\n"
                     "298;100;105;105;105;Echo;Testland;50;10\n"
                     "301;200;106;106;106;Foxtrot;Testland;50;10\n"
                     "304.5;200;107;107;107;Golf;Testland;50;10\n"
                     "310;100;108;108;108;Hotel;Testland;50;10\n"
                     "316;200;109;109;109;India;Testland;50;10\n"
                     "302;100;201;201;201;Audio1;Testland;50;10\n"
                     "303;200;202;202;202;Audio2;Testland;50;10\n"
                     "287;100;401;401;401;Kilo;Testland;50;10\n"
                     "291;200;402;402;402;Lima;Testland;50;10\n"
                     "295;100;403;403;403;Mike;Testland;50;10\n"
                     "299;200;404;404;404;November;Testland;50;10\n"
                     "303;100;405;405;405;Oscar;Testland;50;10\n"
                     "307;200;406;406;406;Papa;Testland;50;10\n"
                     "311;100;407;407;407;Quebec;Testland;50;10\n"
                     "315;200;408;408;408;Romeo;Testland;50;10\n";

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(240000)) << qPrintable(program);
    EXPECT_EQ(p.exitCode(), 0) << qPrintable(program) << " " << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "ID n ... : count" lines and "UNID ID n ...: count" lines.
std::map<int, int> parseCounts(const QString &out, std::map<int, int> *unid = nullptr)
{
    std::map<int, int> counts;
    static const QRegularExpression station(R"(^\S+ kHz \d+ Bd ID (\d+) .*: (\d+)$)");
    static const QRegularExpression unknown(R"(^UNID ID (\d+) .*: (\d+)$)");
    for (const QString &line : out.split('\n')) {
        auto m = station.match(line);
        if (m.hasMatch())
            counts[m.captured(1).toInt()] = m.captured(2).toInt();
        auto u = unknown.match(line);
        if (u.hasMatch() && unid)
            (*unid)[u.captured(1).toInt()] = u.captured(2).toInt();
    }
    return counts;
}

std::map<int, int> truthCounts(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::map<int, int> counts;
    const QJsonArray msgs = QJsonDocument::fromJson(f.readAll()).object().value("messages").toArray();
    for (const auto &v : msgs) {
        const QJsonObject m = v.toObject();
        if (m.value("complete").toBool())
            ++counts[m.value("stationId").toInt()];
    }
    return counts;
}

// Per station ID, how many frames start at or after `fromUnix`: in the
// truth (complete frames) and in beacon-decode's "--times" output (whole
// seconds of each decode).
std::map<int, int> truthCountsFrom(const QString &path, double fromUnix)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::map<int, int> counts;
    const QJsonArray msgs = QJsonDocument::fromJson(f.readAll()).object().value("messages").toArray();
    for (const auto &v : msgs) {
        const QJsonObject m = v.toObject();
        if (m.value("complete").toBool() && m.value("start").toDouble() >= fromUnix)
            ++counts[m.value("stationId").toInt()];
    }
    return counts;
}

std::map<int, int> decodedCountsFrom(const QString &out, qint64 fromUnix)
{
    std::map<int, int> counts;
    static const QRegularExpression station(R"(^\S+ kHz \d+ Bd ID (\d+) .*: (\d+)$)");
    int id = -1;
    for (const QString &line : out.split('\n')) {
        auto m = station.match(line);
        if (m.hasMatch())
            id = m.captured(1).toInt();
        if (line.startsWith("  times:") && id >= 0)
            for (const QString &t : line.mid(8).split(' ', Qt::SkipEmptyParts))
                counts[id] += t.toLongLong() >= fromUnix ? 1 : 0;
    }
    return counts;
}

class E2eDecode : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        QFile t(dir->filePath("stations.txt"));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(kTable);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    static QString make(const QString &format)
    {
        const QString folder = dir->filePath(format) + "/";
        QDir().mkpath(folder);
        QStringList args = {"--out",    folder,   "--format",  format, "--rate",  "250000",
                            "--centre", "300000", "--seconds", "60",   "--truth", dir->filePath(format + ".json")};
        for (const QString &s : kStations)
            args << "--station" << s;
        run(DGPSGEN_PATH, args);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? QString() : folder + files.first();
    }

    static QString decode(const QString &file, QStringList extra)
    {
        extra << "--stations" << dir->filePath("stations.txt") << "--lib" << BEACONCORE_PATH << file;
        return run(BEACON_DECODE_PATH, extra);
    }

    static QTemporaryDir *dir;
};

QTemporaryDir *E2eDecode::dir = nullptr;

} // namespace

#include <QDir>

TEST_F(E2eDecode, EveryMessageOfTheTruthInEveryFormatAndFeed)
{
    const QString wav16 = make("wav16");
    std::map<int, int> truth = truthCounts(dir->filePath("wav16.json"));
    ASSERT_EQ(truth.size(), 10u);
    std::map<int, int> known = truth;
    known.erase(555);

    std::map<int, int> unid;
    EXPECT_EQ(parseCounts(decode(wav16, {"--half", "--all-types"}), &unid), known);
    EXPECT_EQ(unid, (std::map<int, int>{{555, truth[555]}}));

    // Without --half only the whole-kHz stations.
    std::map<int, int> whole;
    for (int id : {101, 103, 105, 106, 108, 109})
        whole[id] = truth[id];
    EXPECT_EQ(parseCounts(decode(wav16, {"--all-types"})), whole);

    // Blocks of 62720 frames, waiting for readiness and as the relay feeds.
    EXPECT_EQ(parseCounts(decode(wav16, {"--half", "--all-types", "--blocks", "62720"})), known);
    // Fed as the relay feeds, without asking readiness: a loaded machine may
    // make the library drop seconds, but never without saying so.
    {
        const QString out = decode(wav16, {"--half", "--all-types", "--blocks", "62720", "--no-wait", "--pace", "10"});
        const QRegularExpressionMatch dropped =
            QRegularExpression(R"(^dropped seconds: (\d+)$)", QRegularExpression::MultilineOption).match(out);
        ASSERT_TRUE(dropped.hasMatch()) << qPrintable(out);
        const std::map<int, int> got = parseCounts(out);
        if (dropped.captured(1).toInt() == 0) {
            EXPECT_EQ(got, known);
        } else {
            int counted = 0, sent = 0;
            for (const auto &[id, n] : got) {
                EXPECT_LE(n, known.count(id) ? known.at(id) : 0) << id;
                counted += n;
            }
            for (const auto &[id, n] : known)
                sent += n;
            EXPECT_LT(counted, sent) << "seconds were reported dropped but every message was counted";
        }
    }

    for (const char *format : {"wav24", "wav32", "wavf32"}) {
        const QString f = make(format);
        EXPECT_EQ(parseCounts(decode(f, {"--half", "--all-types"})), known) << format;
    }
}

TEST_F(E2eDecode, UsbAudioOfTwoStations)
{
    const QString raw = dir->filePath("usb.raw");
    run(DGPSGEN_PATH, {"--out", raw, "--format", "audio", "--tuned", "300", "--seconds", "60", "--station",
                       "302:100:201:14", "--station", "303:200:202:14", "--truth", dir->filePath("usb.json")});
    const std::map<int, int> truth = truthCounts(dir->filePath("usb.json"));
    const std::map<int, int> got =
        parseCounts(decode(raw, {"--all-types", "--audio", "300,4", "--start", "1700000000"}));
    ASSERT_EQ(got.size(), 2u);
    for (const auto &[id, n] : truth) {
        ASSERT_TRUE(got.count(id)) << id;
        EXPECT_GT(n, 30) << id;
        EXPECT_EQ(got.at(id), n) << id;
    }
}

TEST_F(E2eDecode, ReferenceStationScheduleCountsEveryFrameOnceForEverySeed)
{
    // Eight stations 287..315 kHz, both bauds, every message type counted.
    const QStringList stations = {"287:100:401:20", "291:200:402:20", "295:100:403:20", "299:200:404:20",
                                  "303:100:405:20", "307:200:406:20", "311:100:407:20", "315:200:408:20"};
    const struct {
        int seed;
        QStringList extra;
    } rows[] = {
        {11, {}},
        {12, {"--clock-ppm", "100"}},
        {13, {"--start", "1700002772"}}, // the GPS hour turns 10 s in (last argument: read below)
        {14, {}},
    };
    for (const auto &row : rows) {
        const QString name = QString("seed%1").arg(row.seed);
        SCOPED_TRACE(name.toStdString());
        const QString folder = dir->filePath(name) + "/";
        QDir().mkpath(folder);
        QStringList args = {"--out",     folder,
                            "--rate",    "250000",
                            "--centre",  "300000",
                            "--seconds", "30",
                            "--seed",    QString::number(row.seed),
                            "--truth",   dir->filePath(name + ".json")};
        args << row.extra;
        for (int i = 0; i < stations.size(); ++i) {
            // Transmitters up to 20 Hz off their channels.
            const int offsetHz = ((row.seed + 3 * i) % 9 - 4) * 5;
            args << "--station" << stations[i] + ":" + QString::number(offsetHz);
        }
        run(DGPSGEN_PATH, args);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);

        // A demodulator needs a moment to find the carrier and bit timing:
        // frames that start in the recording's first second are left out.
        const double start = row.extra.contains("--start") ? row.extra.last().toDouble() : 1700000000.0;
        const std::map<int, int> truth = truthCountsFrom(dir->filePath(name + ".json"), start + 1.0);
        ASSERT_EQ(truth.size(), 8u);
        const QString out = decode(folder + files.first(), {"--all-types", "--times"});
        EXPECT_EQ(decodedCountsFrom(out, qint64(start) + 1), truth);
        std::map<int, int> unid;
        parseCounts(out, &unid);
        EXPECT_TRUE(unid.empty());
        QDir(folder).removeRecursively();
    }
}
