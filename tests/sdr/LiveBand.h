// The band of the live-run end-to-end tests, with the real library: the station listing they
// start the program with, and the main window's summary count of one station.  290 and 295 kHz
// are the network fake's default band and, with 300 kHz, what the simulated SDRplay sends;
// 310 kHz is only in the tests' recordings; 305 kHz only at the relay's receiver.  So a count
// of the 310 kHz station is exactly the recordings' frames, whatever live source ran beside them.
// Also how they write their recordings, start and end the program, and compare the decode
// file with what the program counted.  Header-only; main thread.
#pragma once

#include "AppStart.h"
#include "Settle.h"
#include "SyntheticRecording.h"

#include "app/AppObject.h"
#include "decodes/DecodeFile.h"
#include "engine/BeaconCore.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "model/Prompts.h"
#include "summary/MainWindow.h"
#include "summary/StationSummaryView.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace livetest {

inline const QByteArray kListing = "290;100;452;705;705;Blavandshulk;Kingdom of Denmark;55.55;8.833\r\n"
                                   "295;200;939;326;326;Partridge Island;Canada;45.2333;-66.5\r\n"
                                   "300;100;450;750;750;Testbeacon Three;Testland;50.0;10.0\r\n"
                                   "310;100;460;760;760;Testbeacon Ten;Testland;51.0;11.0\r\n"
                                   "305;100;470;770;770;Relay Beacon;Testland;52.0;12.0\r\n";

// The summary's count of the station in `city`, 0 while it has no row.
inline int summaryCount(const char *city)
{
    MainWindow *main = MainWindow::existing();
    main->updateStationSummary();
    QAbstractItemModel *m = main->summaryList->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 6).data().toString() == QLatin1String(city))
            return m->index(r, 0).data().toInt();
    return 0;
}

// Writes into `folder` a short recording at the network fake's rate with only the 310 kHz
// station, starting at `startUnix`; its path.  `truth` receives what the recording holds.
inline QString writeRecordingOf310(const QString &folder, int64_t startUnix, uint64_t seed,
                                   std::vector<dgpsgen::TruthMessage> &truth)
{
    dgpsgen::BandConfig band;
    band.sampleRate = 62500;
    band.centreHz = 305000;
    band.startUnix = startUnix;
    band.seed = seed;
    dgpsgen::StationConfig s;
    s.channelKHz = 310.0;
    s.baud = 100;
    s.stationId = 760;
    s.ebn0Db = 20.0;
    band.stations.push_back(s);
    const dgpsgen::RecordingOptions options = testsupport::sdrSharpOptions(band);
    const QString path = QDir(folder).filePath(QString::fromStdString(dgpsgen::recordingFileName(options)));
    testsupport::writeBandRecording(band, options, path, 12, truth);
    return path;
}

// Every decode that the program counted, station by station, against the decode file:
// empty when they agree, else the first station that differs.
inline std::string decodesMissingFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "no decode file at " + path.toStdString();
    const DecodeFile::ReadResult read = DecodeFile::decode(file);
    if (!read.complete)
        return "the decode file is incomplete";
    const StationTable &table = *appObject().session().stations();
    for (int64_t i = 0; i < table.numStations(); ++i) {
        const int64_t counted = table.getCount(i);
        const auto entry = std::find_if(read.records.begin(), read.records.end(),
                                        [&](const DecodesRecord &r) { return r.id == table.getID(i); });
        const int64_t saved = entry == read.records.end() ? 0 : int64_t(entry->timestamps.size());
        if (saved != counted)
            return "station " + std::to_string(table.getID(i)) + ": " + std::to_string(counted) + " counted, "
                   + std::to_string(saved) + " in the file";
    }
    return std::string();
}

// Starts the program (its folders, listing and preferences written before); its main window.
inline MainWindow *startProgram(std::unique_ptr<AppObject> &app)
{
    app = testsupport::startApp();
    testsupport::settle();
    return MainWindow::existing();
}

// Quits the program if it still runs, and leaves the library's live inputs as a new test
// finds them.
inline void endProgram(std::unique_ptr<AppObject> &app)
{
    testsupport::stopApp(app);
    testsupport::settle();
    BeaconCore::instance().stop_dgps_udp_listening();
    BeaconCore::instance().stop_demod_tasks();
    Prompts::install(nullptr);
}

} // namespace livetest
