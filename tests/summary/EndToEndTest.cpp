// End to end: a synthetic recording of stations from the shipped listing,
// chosen with "Open I/Q File..." in the running program (offscreen, real
// timers, the real libbeaconcore), leaves in the station table exactly the
// counts of the messages the generator sent.  The stations keep a reference
// station's schedule: type 9 frames of varying length and null frames back
// to back, which at 200 Bd often share a Z-count.
#include "AppStart.h"
#include "SyntheticRecording.h"
#include "TempAppFolders.h"
#include "WaitFor.h"

#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "model/AppPaths.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "recording/IqFeedTimer.h"
#include "summary/MainWindow.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ListedStation {
    double khz;
    int baud;
    int id, ref1, ref2;
};

std::vector<ListedStation> parseListing(const QByteArray &text)
{
    std::vector<ListedStation> out;
    QList<QByteArray> lines = text.split('\r');
    lines.removeLast();
    for (QByteArray line : lines) {
        line.replace('\n', QByteArray());
        const QList<QByteArray> f = line.split(';');
        if (f.size() < 9)
            continue;
        bool ok = false;
        const double khz = f[0].toDouble(&ok);
        if (!ok)
            continue;
        out.push_back({khz, int(f[1].toDouble()), f[2].toInt(), f[3].toInt(), f[4].toInt()});
    }
    return out;
}

// Whether a message of header ID `id` at (khz, baud) would be matched to an
// entry before `index` (the library takes the first match in table order).
bool shadowed(const std::vector<ListedStation> &all, size_t index, int id)
{
    for (size_t j = 0; j < index; ++j) {
        const ListedStation &s = all[j];
        if (std::fabs(s.khz - all[index].khz) <= 0.25 && s.baud == all[index].baud
            && (s.id == id || s.ref1 == id || s.ref2 == id))
            return true;
    }
    return false;
}

TEST(EndToEnd, RecordingThroughTheQueueLeavesTheGroundTruthCounts)
{
    testsupport::TempAppFolders tmp;
    ASSERT_TRUE(tmp.isValid());
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIBRARY_PATH));

    QFile shipped(QStringLiteral(MDGPS_SHIPPED_LISTING));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray listing = shipped.readAll();
    ASSERT_TRUE(shipped.copy(tmp.listingPath()));
    const std::vector<ListedStation> listed = parseListing(listing);
    ASSERT_GT(listed.size(), 100u);

    // Three stations on different channels, both bit rates, each the first
    // match of its header ID.
    dgpsgen::BandConfig band;
    band.sampleRate = 250000;
    band.centreHz = 304250;
    band.startUnix = 1700000000;
    band.seed = 7;
    std::vector<size_t> chosen;
    std::vector<double> usedKHz;
    for (size_t i = 0; i < listed.size() && chosen.size() < 3; ++i) {
        const ListedStation &s = listed[i];
        const int id = s.ref1;
        const bool baudWanted = chosen.empty() ? s.baud == 100 : chosen.size() == 1 ? s.baud == 200 : true;
        const bool farFromOthers =
            std::all_of(usedKHz.begin(), usedKHz.end(), [&s](double k) { return std::fabs(k - s.khz) >= 3.0; });
        if (!baudWanted || !farFromOthers || id < 0 || id > 1023 || s.khz < 286 || s.khz > 322
            || shadowed(listed, i, id))
            continue;
        dgpsgen::StationConfig sc;
        sc.channelKHz = s.khz;
        sc.baud = s.baud;
        sc.stationId = id;
        sc.ebn0Db = 20.0;
        band.stations.push_back(sc);
        chosen.push_back(i);
        usedKHz.push_back(s.khz);
    }
    ASSERT_EQ(chosen.size(), 3u);

    const dgpsgen::RecordingOptions options = testsupport::sdrSharpOptions(band);
    const QString path = QDir(tmp.path()).filePath(QString::fromStdString(dgpsgen::recordingFileName(options)));
    {
        std::vector<dgpsgen::TruthMessage> sentMessages;
        ASSERT_NO_FATAL_FAILURE(testsupport::writeBandRecording(band, options, path, 30, sentMessages));
        std::map<int, int> truth;
        int sharedZcount = 0; // frames of one station in a row with one Z-count
        const dgpsgen::TruthMessage *previous[3] = {};
        for (const dgpsgen::TruthMessage &m : sentMessages) {
            if (m.complete && (m.type == 6 || m.type == 9))
                ++truth[m.station];
            const dgpsgen::TruthMessage *&p = previous[m.station];
            sharedZcount += p && p->zcount == m.zcount;
            p = &m;
        }
        ASSERT_GT(sharedZcount, 0);

        ASSERT_NO_FATAL_FAILURE(tmp.writePreferences(testsupport::quietPreferences()));

        ScriptedPrompts prompts;
        Prompts::install(&prompts);
        auto app = testsupport::startApp();
        MainWindow *w = MainWindow::existing();
        ASSERT_TRUE(w);
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();

        int ended = 0;
        QObject::connect(w, &MainWindow::autoSaveTried, [&ended] { ++ended; });
        prompts.openAnswers.push_back({path});
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
        // A long recording: three minutes' patience rather than the usual one.
        ASSERT_TRUE(testsupport::waitFor([&] { return ended > 0; }, 180000))
            << "the recording was not fed to its end: " << w->queue().secondsIntoFile() << " s of "
            << w->queue().fileLengthSeconds() << " fed, the feed " << (w->queue().feedRunning() ? "runs" : "stopped")
            << ", " << w->queue().queuedCount() << " recordings queued, "
            << (w->queue().waitingForDecoder() ? w->queue().waitingText().toStdString() : std::string("none waiting"));
        ASSERT_EQ(ended, 1) << "one auto-save at the recording's end";
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();

        StationTable *stations = w->stations();
        ASSERT_TRUE(stations);
        std::map<int, int> counted; // station of the band -> table count
        int64_t total = 0;
        for (int64_t t = 0; t < stations->numStations(); ++t) {
            const int64_t count = stations->getCount(t);
            total += count;
            for (size_t k = 0; k < chosen.size(); ++k) {
                const ListedStation &s = listed[chosen[k]];
                if (stations->getID(t) == s.id && stations->getRefID1(t) == s.ref1
                    && std::fabs(stations->getFrequency(t) - s.khz) < 0.01 && int(stations->getBaud(t)) == s.baud)
                    counted[int(k)] += int(count);
            }
        }
        testsupport::stopApp(app);
        Prompts::install(nullptr);
        AppPaths::resetOverrides();

        ASSERT_GT(total, 0) << "libbeaconcore counted nothing in a clean 20 dB recording of "
                            << truth[0] + truth[1] + truth[2] << " messages";
        int64_t truthTotal = 0;
        for (size_t k = 0; k < chosen.size(); ++k) {
            EXPECT_EQ(counted[int(k)], truth[int(k)]) << "station at " << listed[chosen[k]].khz << " kHz";
            truthTotal += truth[int(k)];
            std::printf("%.1f kHz %d baud ID %d: counted %d of %d sent\n", listed[chosen[k]].khz,
                        listed[chosen[k]].baud, listed[chosen[k]].ref1, counted[int(k)], truth[int(k)]);
        }
        EXPECT_GT(truthTotal, 0);
        EXPECT_EQ(total, truthTotal) << "counts on stations that were not sent";
    }
}

} // namespace
