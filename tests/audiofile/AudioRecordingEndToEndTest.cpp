// A receiver's USB audio made by dgpsgen (two stations inside the passband),
// opened the way "Open Audio File..." does with the dialog answered, fed
// second by second into the real libbeaconcore: both stations decode, with
// logging times from the start the dialog gave, and the file's end leaves
// nothing in the library that it has not counted.
#include "AudioTestHost.h"
#include "model/Epoch.h"

#include "decodes/DecodesController.h"
#include "engine/BeaconCore.h"
#include "model/AutoSave.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "recording/AudioFileSettingsForm.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Length of the generated recording in seconds. The feed must consume exactly this many, and every
// decode time must lie inside this span.
constexpr int kSeconds = 40;

TEST(AudioRecordingEndToEnd, TwoStationsDecodeWithTheDialogsTimes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    BeaconCore &core = BeaconCore::instance();

    StationTable stations;
    stations.setMemoryBlock(StationTableMemory::create());
    const struct {
        int id;
        double baud, kHz;
    } table[] = {{201, 100, 301.0}, {302, 200, 302.0}, {444, 100, 303.0}};
    for (int i = 0; i < 3; ++i) {
        stations.setID(i, table[i].id);
        stations.setRefID1(i, table[i].id);
        stations.setRefID2(i, table[i].id);
        stations.setBaud(i, table[i].baud);
        stations.setFrequency(i, table[i].kHz);
    }
    stations.setNumStations(3);
    // The library is given the table's memory, so the counts it makes are read back through
    // stations.
    core.set_station_list(stations.libraryAddress());

    // The dialog answered at one moment: minute 7, second 30 of this hour.
    const double now = AudioFileSettingsClass::nowLocalSecondsSince1904();
    PreferencesRecord settings;
    AudioFileSettingsForm::accept(
        {QStringLiteral("7"), QStringLiteral("30"), QStringLiteral("300"), QStringLiteral("3")}, now,
        settings.audioFileSettings);
    // Converts the dialog's start from seconds since 1904 to Unix seconds, the clock that
    // dgpsgen's --start and the host's startTimestamp use.
    const auto start = static_cast<int64_t>(settings.audioFileSettings.startTimesecs - double(kSecondsFrom1904To1970));

    const QString file = dir.filePath(QStringLiteral("usb.raw"));
    QProcess gen;
    gen.start(QStringLiteral(DGPSGEN), {"--out", file, "--format", "audio", "--tuned", "300", "--seconds",
                                        QString::number(kSeconds), "--start", QString::number(start), "--gps-utc", "24",
                                        "--station", "301:100:201:14", "--station", "302:200:302:14", "--seed", "7"});
    ASSERT_TRUE(gen.waitForFinished(60000));
    // A failed generation prints dgpsgen's error output with the assertion.
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();

    AudioTestHost host;
    // Opens the file the way the menu command does, with the settings already answered. The host
    // records the start time and length it derives from them.
    AudioRecording::openAudioFile(file, settings, host, core, Prompts::installed());
    ASSERT_TRUE(host.feedStarted);
    EXPECT_EQ(host.startTimestamp, start);
    EXPECT_EQ(host.fileLengthSeconds, kSeconds);

    AutoSave autoSave;
    int saves = 0;
    autoSave.provide(&saves, [&saves] { ++saves; });
    AudioFeed feed(host, core, autoSave);
    feed.running = true;
    QElapsedTimer clock;
    clock.start();
    // Ticks until the feed ends at the file's end. The 120 s cap makes a stuck feed fail the
    // assertion below instead of hanging.
    while (feed.running && clock.elapsed() < 120000) {
        feed.tick();
        QThread::msleep(1);
    }
    ASSERT_FALSE(feed.running) << "the feed did not finish";
    EXPECT_EQ(host.numSecondsIntoFile, kSeconds);
    EXPECT_EQ(saves, 1) << "the file's end asks for one auto-save";
    // Counts taken at the file's end must equal those taken after the library's channels are
    // flushed and it reports no processing left. This shows that the end already counted
    // everything. The wait is capped at 150 s on the same clock.
    const int64_t atEnd[2] = {stations.getCount(0), stations.getCount(1)};
    core.clear_audio_demods(); // delivers what the channels still hold
    while (core.check_not_done_processing_audio() > 0 && clock.elapsed() < 150000)
        QThread::msleep(5);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(stations.getCount(i), atEnd[i]) << "station " << table[i].id << ": " << atEnd[i]
                                                   << " counted as the file ended, " << stations.getCount(i)
                                                   << " once the library's channels were emptied";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(table[i].id);
        const int64_t count = stations.getCount(i);
        EXPECT_GT(count, 0);
        RecordProperty(table[i].id == 201 ? "count_301kHz_100Bd" : "count_302kHz_200Bd", int(count));
        std::printf("station %d: %lld decodes in %d s\n", table[i].id, (long long)count, kSeconds);
        // At least one slot, so the buffer passed to the library is never empty.
        std::vector<uint32_t> times(std::size_t(std::max<int64_t>(count, 1)));
        core.get_timestamps_for_station(i, times.data(), int32_t(times.size()));
        for (uint32_t t : times) {
            // Each logging time falls within the file's span, measured from the dialog's start.
            EXPECT_GE(int64_t(t), start);
            EXPECT_LE(int64_t(t), start + kSeconds);
        }
    }
    EXPECT_EQ(stations.getCount(2), 0) << "nothing sent on 303 kHz";

    // What was decoded survives a save, "Clear All Counts" and a load.
    struct Host : DecodesHost {
        StationTable *t = nullptr;
        StationTable *stationTable() override { return t; }
        void clearLastCounts() override {}
        void clearUnids() override {}
        std::optional<int64_t> selectedStation() override { return std::nullopt; }
    } decodesHost;
    decodesHost.t = &stations;
    DecodesController decodes(decodesHost, settings, core, Prompts::installed());
    // Collects every station's stored timestamps, so the state before saving can be compared with
    // the state after loading.
    const auto snapshot = [&] {
        std::vector<std::vector<uint32_t>> all;
        for (int i = 0; i < 3; ++i) {
            std::vector<uint32_t> t(std::size_t(stations.getCount(i)));
            core.get_timestamps_for_station(i, t.data(), int32_t(t.size()));
            all.push_back(t);
        }
        return all;
    };
    const auto before = snapshot();
    const QString saved = dir.filePath(QStringLiteral("audio.dec"));
    ASSERT_TRUE(decodes.saveDecodes(saved));
    decodes.onEditClearCounts();
    // Clearing the counts must zero both decoding stations before the load restores them.
    EXPECT_EQ(stations.getCount(0) + stations.getCount(1), 0);
    decodes.loadDecodes(saved);
    EXPECT_EQ(snapshot(), before);
}

} // namespace
