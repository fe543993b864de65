// End to end: the running program (offscreen, real timers, the real
// libbeaconcore) monitors a folder; a synthetic recording dropped into it is
// queued, decoded, and its decodes land in the decodes file chosen when
// monitoring started.  A recording that was there before is left alone.
#include "AppStart.h"
#include "SyntheticRecording.h"
#include "TempAppFolders.h"
#include "WaitFor.h"

#include "app/AppObject.h"
#include "decodes/DecodeFile.h"
#include "engine/BeaconCore.h"
#include "exports/RnaReport.h"
#include "exports/SummaryExport.h"
#include "model/AppPaths.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "summary/MainWindow.h"
#include "summary/WatchFolderBinding.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTableView>

#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// One entry of the shipped listing, keeping only the three fields the recording needs: channel in
// kHz, baud rate, and the ID that goes into the synthetic station's header.
struct Listed {
    double khz;
    int baud;
    int ref1;
};

// Entries of the shipped listing: kHz;baud;id;ref1;ref2;...
std::vector<Listed> readListing(const QByteArray &text)
{
    // The listing is split on carriage returns and any line feed is then stripped, so lines ending
    // in either CR LF or CR alone parse the same.
    std::vector<Listed> out;
    for (QByteArray line : text.split('\r')) {
        line.replace('\n', QByteArray());
        const QList<QByteArray> f = line.split(';');
        bool ok = false;
        // Headers, blank lines and short lines are dropped: a line counts only if its first field
        // parses as a number and it has at least nine fields, so f[1] and f[3] are always present.
        const double khz = f.value(0).toDouble(&ok);
        if (ok && f.size() >= 9)
            out.push_back({khz, int(f[1].toDouble()), f[3].toInt()});
    }
    return out;
}

// Two stations whose header ID no earlier entry of the same channel and baud
// claims, 100 and 200 baud, well apart.
std::vector<Listed> pickStations(const std::vector<Listed> &all)
{
    // Scans in listing order and stops once two stations are picked, so the result has at most two
    // entries and the caller asserts exactly two.
    std::vector<Listed> picked;
    for (size_t i = 0; i < all.size() && picked.size() < 2; ++i) {
        const Listed &s = all[i];
        // The first pick must be a 100 baud station, the second a 200 baud one; a 200 baud entry
        // seen before any 100 baud pick is skipped.
        const int wantedBaud = picked.empty() ? 100 : 200;
        // Both channels must lie between 290 and 318 kHz, and the header ID must be within 0 to
        // 1023.
        if (s.baud != wantedBaud || s.khz < 290 || s.khz > 318 || s.ref1 < 0 || s.ref1 > 1023)
            continue;
        // The second channel must be at least 3 kHz from the first, e.g. 300.0 and 302.5 are
        // rejected, 300.0 and 303.0 pass.
        if (!picked.empty() && std::fabs(picked[0].khz - s.khz) < 3.0)
            continue;
        bool claimed = false;
        // An entry is claimed if any earlier entry, picked or not, has the same baud within 0.25
        // kHz; only unclaimed entries are picked.
        for (size_t j = 0; j < i; ++j)
            claimed = claimed || (std::fabs(all[j].khz - s.khz) <= 0.25 && all[j].baud == s.baud);
        if (!claimed)
            picked.push_back(s);
    }
    return picked;
}

using testsupport::waitFor;

TEST(WatchedFolderEndToEnd, DroppedRecordingIsDecodedIntoTheChosenDecodesFile)
{
    testsupport::TempAppFolders tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir root(tmp.path());
    // The temporary root gets the folders the app and the test use; watched is the monitored
    // folder and staging is where the recording is written first.
    for (const char *sub : {"app/Resources", "config", "watched", "staging", "out"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIBRARY_PATH));

    QFile shipped(QStringLiteral(MDGPS_SHIPPED_LISTING));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const std::vector<Listed> stations = pickStations(readListing(shipped.readAll()));
    ASSERT_EQ(stations.size(), 2u);
    // The program reads its own copy of the same listing the stations were picked from.
    ASSERT_TRUE(shipped.copy(tmp.listingPath()));

    // The recording, written outside the folder and moved in whole.
    dgpsgen::BandConfig band;
    band.sampleRate = 250000;
    band.centreHz = 304250;
    band.startUnix = 1700000000;
    band.seed = 11;
    for (const Listed &s : stations) {
        dgpsgen::StationConfig sc;
        sc.channelKHz = s.khz;
        sc.baud = s.baud;
        sc.stationId = s.ref1;
        sc.ebn0Db = 20.0;
        band.stations.push_back(sc);
    }
    const dgpsgen::RecordingOptions options = testsupport::sdrSharpOptions(band);
    const QString name = QString::fromStdString(dgpsgen::recordingFileName(options));
    const QString staged = root.filePath(QStringLiteral("staging/") + name);
    size_t sent = 0;
    {
        std::vector<dgpsgen::TruthMessage> sentMessages;
        // The recording is 20 long at 20 dB Eb/N0; sent counts only the complete messages of types
        // 6 and 9, which the decode totals below are measured against.
        ASSERT_NO_FATAL_FAILURE(testsupport::writeBandRecording(band, options, staged, 20, sentMessages));
        for (const dgpsgen::TruthMessage &m : sentMessages)
            sent += (m.complete && (m.type == 6 || m.type == 9)) ? 1 : 0;
    }
    ASSERT_GT(sent, 0u);
    // A recording already in the folder when monitoring starts: never queued.
    const QString old = root.filePath(QStringLiteral("watched/old-") + name);
    // Copied in before monitoring starts, so it is listed as existing and must never be queued.
    ASSERT_TRUE(QFile::copy(staged, old));

    PreferencesRecord prefs = testsupport::quietPreferences();
    prefs.autoSave = true;
    prefs.iqMonitorDirectory = root.filePath(QStringLiteral("watched"));
    ASSERT_NO_FATAL_FAILURE(tmp.writePreferences(prefs));

    ScriptedPrompts prompts;
    Prompts::install(&prompts);
    auto app = testsupport::startApp();
    MainWindow *w = MainWindow::existing();
    ASSERT_TRUE(w);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    appObject().fileWaitTime = 0; // the file only has to stand still for two ticks

    int recordingsEnded = 0;
    // Each automatic save after a recording ends is counted; the wait below ends at the first.
    QObject::connect(w, &MainWindow::autoSaveTried, [&recordingsEnded] { ++recordingsEnded; });

    const QString decodes = root.filePath(QStringLiteral("out/log.dec"));
    // The answer is queued before the menu item is chosen, so the save dialog that starting the
    // monitoring opens picks out/log.dec.
    prompts.saveAnswers.push_back(decodes);
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileMonitorIQFileDirectory")));
    QAction *item = MainMenuBar::instance().item(QStringLiteral("FileMonitorIQFileDirectory"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isCheckable() && item->isChecked());
    EXPECT_TRUE(w->watchFolder().watcher().checkingForNewFiles);
    EXPECT_TRUE(w->watchFolder().watcher().existingCheckFiles.contains(QFileInfo(old).fileName()));
    // Read now, before any recording arrives, so it shows the decodes were saved when monitoring
    // started, not after a decode.
    const bool decodeFilesWired = QFile::exists(decodes); // saved at once when the decode files are bound

    // Moving the finished file in from staging makes it appear at full size, so the watcher never
    // sees it grow.
    ASSERT_TRUE(QFile::rename(staged, root.filePath(QStringLiteral("watched/") + name)));
    // Waits up to 180000 ms, three minutes, for the decode to finish and be auto-saved.
    ASSERT_TRUE(waitFor([&] { return recordingsEnded > 0; }, 180000))
        << "the dropped recording was not decoded: " << w->queue().queuedCount() << " recordings queued, the feed "
        << (w->queue().feedRunning() ? "runs" : "stopped") << " at " << w->queue().secondsIntoFile() << " s, new file \""
        << w->watchFolder().watcher().currentNewFile.toStdString() << "\", label \""
        << w->checkingForNewFilesLabel->text().toStdString() << "\"";
    // The label is back once the recording's progress is hidden, and a scan
    // has passed over the whole folder without finding anything new: the
    // recording that was there before would have been found by now.
    EXPECT_TRUE(waitFor([&] {
        const QLabel *label = w->checkingForNewFilesLabel;
        return label->isVisible() && label->text().startsWith(QStringLiteral("Checking"))
               && w->watchFolder().watcher().currentNewFile.isEmpty();
    })) << "label \"" << w->checkingForNewFilesLabel->text().toStdString() << "\", "
         << (w->checkingForNewFilesLabel->isVisible() ? "shown" : "hidden") << ", new file \""
         << w->watchFolder().watcher().currentNewFile.toStdString() << "\"";
    // Exactly one ended recording shows that the file which was there before was never queued.
    EXPECT_EQ(recordingsEnded, 1);
    EXPECT_TRUE(w->queue().queuedFiles().isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();

    // The export items act on the window's summary list, whatever it holds.
    {
        // The cells are taken once so each export is compared against the same summary contents.
        const ModelSummaryCells cells(*w->summaryList->model());
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("RNAREURWWClipboardEdit")));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), RnaReport::text(cells));
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditCopyFormattedText")));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), SummaryExport::formattedText(cells));
        const QString tab = root.filePath(QStringLiteral("out/summary.txt"));
        prompts.saveAnswers.push_back(tab);
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileSaveTabDelimited")));
        QFile written(tab);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(written.readAll()), SummaryExport::tabDelimitedText(cells));
    }

    // Counts in the station table, by (kHz, baud).
    std::map<std::pair<int, int>, int64_t> counted;
    int64_t total = 0;
    const StationTable *table = w->stations();
    ASSERT_TRUE(table);
    // Counts are keyed by tenths of a kHz and baud, e.g. 304.5 kHz at 100 baud becomes (3045,
    // 100), so rounding noise in the frequency does not split a station.
    for (int64_t i = 0; i < table->numStations(); ++i) {
        const int64_t count = table->getCount(i);
        total += count;
        if (count > 0)
            counted[{int(std::lround(table->getFrequency(i) * 10)), int(table->getBaud(i))}] += count;
    }

    // Read before the app stops; if the file cannot be opened, an empty result stands in and
    // haveFile fails below.
    QFile file(decodes);
    const bool haveFile = file.open(QIODevice::ReadOnly);
    const DecodeFile::ReadResult saved = haveFile ? DecodeFile::decode(file) : DecodeFile::ReadResult();

    // The app is stopped and the overrides are reset before the fatal assertions, so a failing
    // ASSERT, which returns at once, cannot leave them in place.
    testsupport::stopApp(app);
    Prompts::install(nullptr);
    AppPaths::resetOverrides();

    ASSERT_GT(total, 0) << "libbeaconcore counted nothing in a clean 20 dB recording of " << sent << " messages";
    ASSERT_TRUE(decodeFilesWired) << "monitoring chose " << decodes.toStdString()
                                  << " but no decodes were saved there at once";
    ASSERT_TRUE(haveFile);
    EXPECT_TRUE(saved.complete);
    std::map<std::pair<int, int>, int64_t> inFile;
    for (const DecodesRecord &r : saved.records)
        inFile[{int(std::lround(r.frequency * 10)), int(r.baud)}] += int64_t(r.timestamps.size());
    // Every station the table counted must have the same number of timestamps in the file;
    // stations the table did not count are not checked.
    for (const auto &[key, count] : counted) {
        if (count > 0) {
            EXPECT_EQ(inFile[key], count) << "station at " << key.first / 10.0 << " kHz, " << key.second << " baud";
        }
    }
    std::printf("decoded %lld of %zu messages sent; the decodes file holds %zu stations\n", (long long)total, sent,
                saved.records.size());
    // At most every sent message and at least nine tenths of them, with integer division: 40 sent
    // requires 36 decoded.
    EXPECT_LE(total, int64_t(sent));
    EXPECT_GE(total, int64_t(sent) * 9 / 10) << "most messages of a clean recording are decoded";
}

} // namespace
