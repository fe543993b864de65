// beacon-decode: decodes one recording through libbeaconcore, loaded through
// the application's binding exactly as the application loads it, and prints
// one line per station heard with its count, then the unidentified events.
//
//   beacon-decode [--half] [--all-types] [--steps MINUS,PLUS,STEP]
//                 [--blocks FRAMES [--no-wait [--pace X]]] [--stations FILE]
//                 [--lib PATH] [--centre HZ] [--start UNIX] [--times] FILE
//   beacon-decode --audio TUNED_KHZ,BANDWIDTH_KHZ [--half] [--start UNIX] ... FILE
//
// I/Q recordings are recognised by the application's recording readers; a
// plain RIFF/WAVE I/Q file they do not know is read directly (centre from
// --centre).  The recording is fed one second at a time while the library is
// ready, or with --blocks in blocks of FRAMES frames.  --no-wait feeds those
// blocks without asking readiness, as the network relay does; the library
// then drops the oldest seconds whenever it falls behind (the count of dropped
// seconds is printed), so --pace X holds the feed to X times real time.  --audio feeds a USB audio recording (44100 samples/s,
// 16-bit mono, header bytes fed as samples) to the audio channels of the
// passband tuned..tuned+bandwidth.
#include "WavReader.h"

#include "engine/BeaconCore.h"
#include "model/AppPaths.h"
#include "model/Prompts.h"
#include "recording/RecordingFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Centre and start stay NaN when not given; later steps test them with std::isnan and then keep
// the recording's own values.
struct Options {
    bool half = false;
    bool allTypes = false;
    bool steps = false;
    int minus = 0, plus = 0, step = 1;
    int64_t blocks = 0;
    bool noWait = false;
    double pace = 0.0;
    QString stations;
    QString lib;
    double centre = std::nan("");
    double start = std::nan("");
    bool times = false;
    bool audio = false;
    double tuned = 0, bandwidth = 0;
    QString file;
};

// Prints the synopsis to stderr; 2 is the exit status for bad arguments, against 1 for run-time
// failures.
int usage()
{
    std::fprintf(stderr, "usage: beacon-decode [--half] [--all-types] [--steps MINUS,PLUS,STEP]\n"
                         "                     [--blocks FRAMES [--no-wait [--pace X]]]\n"
                         "                     [--stations FILE] [--lib PATH] [--centre HZ] [--start UNIX] [--times]\n"
                         "                     [--audio TUNED_KHZ,BANDWIDTH_KHZ] FILE\n");
    return 2;
}

// Walks args from index 1, skipping the program name. An option whose value is missing fails its
// own branch and ends in the final else, since it starts with "--"; a second file name ends there
// too. Numbers are not checked, so text that does not parse becomes 0.
bool parse(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // Consumes the following argument as the value, advancing i so the loop does not read it
        // again as an option or file.
        auto next = [&](QString &v) {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        QString v;
        if (a == "--half")
            o.half = true;
        else if (a == "--all-types")
            o.allTypes = true;
        else if (a == "--times")
            o.times = true;
        else if (a == "--steps" && next(v)) {
            // Exactly three comma-separated fields: "--steps 2,3,1" gives minus 2, plus 3, step 1.
            const QStringList p = v.split(',');
            if (p.size() != 3)
                return false;
            o.steps = true;
            o.minus = p[0].toInt();
            o.plus = p[1].toInt();
            o.step = p[2].toInt();
        } else if (a == "--blocks" && next(v))
            o.blocks = v.toLongLong();
        else if (a == "--no-wait")
            o.noWait = true;
        else if (a == "--pace" && next(v))
            o.pace = v.toDouble();
        else if (a == "--stations" && next(v))
            o.stations = v;
        else if (a == "--lib" && next(v))
            o.lib = v;
        else if (a == "--centre" && next(v))
            o.centre = v.toDouble();
        else if (a == "--start" && next(v))
            o.start = v.toDouble();
        else if (a == "--audio" && next(v)) {
            const QStringList p = v.split(',');
            if (p.size() != 2)
                return false;
            o.audio = true;
            o.tuned = p[0].toDouble();
            o.bandwidth = p[1].toDouble();
        } else if (!a.startsWith("--") && o.file.isEmpty())
            o.file = a;
        else
            return false;
    }
    return !o.file.isEmpty();
}

// kHz;Baud;ID;RefID1;RefID2;City;Country;Lat;Lon per line.
int loadStations(const QString &path, StationTableBlock &table)
{
    // Returns -1 only when the file cannot be opened; zero stations is not an error. Lines with
    // fewer than nine fields, blank lines included, are skipped, extra fields are ignored, and
    // reading stops once BEACONCORE_MAX_STATIONS records are filled.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    while (!f.atEnd() && n < BEACONCORE_MAX_STATIONS) {
        const QByteArray line = f.readLine().trimmed();
        const QList<QByteArray> p = line.split(';');
        if (p.size() < 9)
            continue;
        StationRecord &r = table.records[n];
        r.frequency = p[0].toFloat();
        r.baud = p[1].toFloat();
        r.id = p[2].toInt();
        r.refID1 = p[3].toInt();
        r.refID2 = p[4].toInt();
        // qstrncpy truncates to the field size and always ends the copy with a NUL.
        qstrncpy(r.city, p[5].constData(), sizeof r.city);
        qstrncpy(r.country, p[6].constData(), sizeof r.country);
        r.lat = p[7].toFloat();
        r.lon = p[8].toFloat();
        ++n;
    }
    table.numStations = n;
    return n;
}

// Polls readiness once per millisecond with no time limit; audio mode asks the audio tasks
// instead.
void waitReady(BeaconCore &core, bool audio)
{
    for (;;) {
        const int64_t r = audio ? core.ready_for_more_data_audio_tasks() : core.ready_for_more_data();
        if (r > 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

// Exit status is 2 for bad arguments, 1 when the stations, the recording or a library function
// cannot be had, and 0 after a report.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o))
        return usage();
    // The library path is set before the first BeaconCore::instance() call below.
    if (!o.lib.isEmpty())
        AppPaths::setLibraryPath(o.lib);
    if (o.stations.isEmpty())
        o.stations = AppPaths::resourcesFolder() + QStringLiteral("/DGPSSTATIONLISTING.TXT");

    // Static so the table outlives main's locals; the per-station counts read in the report are
    // kept in it by the library.
    static StationTableBlock table; // handed to the library for the whole run
    if (loadStations(o.stations, table) < 0) {
        std::fprintf(stderr, "beacon-decode: cannot read stations %s\n", qPrintable(o.stations));
        return 1;
    }

    try {
        BeaconCore &core = BeaconCore::instance();
        // The decoder is configured before any data is fed; without --steps the decode steps are
        // 0, 0, 1.
        core.set_decodeAllMsgTypes(o.allTypes ? 1 : 0);
        if (o.steps)
            core.set_decodeSteps(o.minus, o.plus, o.step, 1);
        else
            core.set_decodeSteps(0, 0, 1, 1);
        core.set_station_list(&table);

        if (o.audio) {
            QFile f(o.file);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "beacon-decode: cannot open %s\n", qPrintable(o.file));
                return 1;
            }
            // Audio demodulators already set up are cleared before the channels of this passband
            // are added.
            core.clear_audio_demods();
            const double step = o.half ? 0.5 : 1.0;
            // Each channel every 1 kHz (0.5 with --half) from 283 to 325 kHz that lies in
            // tuned..tuned+bandwidth gets a 100 Bd and a 200 Bd demodulator; the 1e-9 keeps 325
            // reachable despite rounding in the sum. With tuned 300, bandwidth 2 and --half the
            // channels are 300, 300.5, 301, 301.5 and 302, so ten demodulators.
            for (double h = 283.0; h <= 325.0 + 1e-9; h += step) {
                if (o.tuned <= h && h <= o.tuned + o.bandwidth) {
                    core.set_up_audio_demod(100, o.tuned, h);
                    core.set_up_audio_demod(200, o.tuned, h);
                }
            }
            // A fractional --start is truncated; each one-second block is stamped start plus its
            // index.
            const int64_t start = std::isnan(o.start) ? 0 : static_cast<int64_t>(o.start);
            int64_t second = 0;
            for (;;) {
                waitReady(core, true);
                if (f.atEnd())
                    break;
                // 88200 bytes is one second of 44100 16-bit samples; the last read may be shorter,
                // and an odd trailing byte is dropped by the division by two.
                QByteArray mb = f.read(88200);
                core.process_audio_demod(static_cast<int32_t>(mb.size() / 2), reinterpret_cast<int16_t *>(mb.data()),
                                         start + second);
                ++second;
            }
            // Ends the audio decoding only after everything fed has been decoded.
            core.QuitDgpsStuff();
        } else {
            RecordingFile rec(Prompts::installed());
            rec.openRecording(o.file);
            std::unique_ptr<QFile> plain;
            QFile *stream = nullptr;
            int64_t rate = 0, bits = 0, dataLeft = 0;
            double centre = 0.0;
            uint32_t start = 0;
            // The application's readers are tried first; when they yield no data or no stream, the
            // plain WAVE reader takes over.
            if (rec.dataLength > 0 && rec.sampleStream) {
                stream = rec.sampleStream.get();
                rate = rec.framesPerSecond;
                bits = rec.bitsPerSample;
                centre = static_cast<double>(rec.centerFrequencyHz);
                start = rec.startTimestamp;
                dataLeft = static_cast<int64_t>(rec.dataLength);
            } else {
                plain = std::make_unique<QFile>(o.file);
                WavInfo info;
                QString error;
                if (!plain->open(QIODevice::ReadOnly) || !readWavHeader(*plain, info, error)) {
                    std::fprintf(stderr, "beacon-decode: %s: %s\n", qPrintable(o.file),
                                 error.isEmpty() ? "cannot open" : qPrintable(error));
                    return 1;
                }
                plain->seek(info.dataStart);
                stream = plain.get();
                rate = info.rate;
                bits = info.bits;
                dataLeft = info.dataBytes;
            }
            // --centre and --start override what the recording states; a plain WAVE file has no
            // centre of its own, so it needs --centre.
            if (!std::isnan(o.centre))
                centre = o.centre;
            if (!std::isnan(o.start))
                start = static_cast<uint32_t>(o.start);
            if (centre <= 0.0) {
                std::fprintf(stderr, "beacon-decode: no centre frequency (give --centre HZ)\n");
                return 1;
            }
            // Bytes per I/Q frame are two samples of bits/8 bytes, so 16, 24 and 32 bits give 4, 6
            // and 8; anything else, such as 12 bits giving 2, is refused.
            const int64_t frameBytes = 2 * (bits / 8);
            if (frameBytes != 4 && frameBytes != 6 && frameBytes != 8) {
                std::fprintf(stderr, "beacon-decode: %lld-bit samples are not supported\n",
                             static_cast<long long>(bits));
                return 1;
            }
            core.setDemodObjects(o.half ? 1 : 0, centre, static_cast<double>(rate));
            // Without --blocks each feed is one second of frames.
            const int64_t framesPerFeed = o.blocks > 0 ? o.blocks : rate;
            std::vector<char> block(static_cast<std::size_t>(framesPerFeed * frameBytes));
            int64_t framesDone = 0;
            const auto began = std::chrono::steady_clock::now();
            while (dataLeft >= frameBytes) {
                if (!o.noWait)
                    waitReady(core, false);
                else if (o.pace > 0.0)
                    std::this_thread::sleep_until(began + std::chrono::duration<double>(framesDone / (o.pace * rate)));
                // Capped at the bytes left and rounded down to whole frames: with 10 bytes left
                // and 4-byte frames, 8 bytes are read.
                const int64_t want = std::min<int64_t>(framesPerFeed * frameBytes, dataLeft);
                const int64_t got = stream->read(block.data(), want - want % frameBytes);
                // A read shorter than one frame ends the feed, as at an early end of the stream.
                if (got < frameBytes)
                    break;
                dataLeft -= got;
                const int32_t frames = static_cast<int32_t>(got / frameBytes);
                // Stamps the block with the second its first frame falls in: at rate 2e6 with
                // --blocks 500000, the first four blocks get start and the fifth start+1.
                const uint32_t second = start + static_cast<uint32_t>(framesDone / rate);
                if (frameBytes == 4)
                    core.feed_new_data_16_bits(frames, block.data(), second);
                else if (frameBytes == 6)
                    core.feed_new_data_24_bits(frames, block.data(), second);
                else
                    core.feed_new_data_32_bits(frames, block.data(), second);
                framesDone += frames;
            }
            // Feeding is over, so the demodulation tasks are stopped before the report reads the
            // counts.
            core.stop_demod_tasks();
            if (o.noWait)
                std::printf("dropped seconds: %lld\n", static_cast<long long>(core.get_dropped_seconds()));
        }

        // Report.
        int heard = 0;
        for (int i = 0; i < table.numStations; ++i) {
            // Read with an atomic load, since the record was handed to the library, which keeps
            // its count.
            const uint32_t count = __atomic_load_n(&table.records[i].count, __ATOMIC_RELAXED);
            if (count == 0)
                continue;
            ++heard;
            const StationRecord &r = table.records[i];
            // The kHz through QString::number: printf's "%f" would write the
            // user's decimal comma into a line that scripts read.
            std::printf("%s kHz %d Bd ID %d (%d/%d) %s, %s: %u\n", qPrintable(QString::number(r.frequency, 'f', 1)),
                        static_cast<int>(r.baud), r.id, r.refID1, r.refID2, r.city, r.country, count);
            if (o.times) {
                std::vector<uint32_t> t(count);
                // t has room for count timestamps; only the n returned are printed.
                const int64_t n = core.get_timestamps_for_station(i, t.data(), static_cast<int32_t>(t.size()));
                std::printf("  times:");
                for (int64_t k = 0; k < n; ++k)
                    std::printf(" %u", t[static_cast<std::size_t>(k)]);
                std::printf("\n");
            }
        }
        std::vector<UnidRecord> unid(10000);
        std::map<std::tuple<uint32_t, float, uint32_t>, int> events;
        // Drains the unidentified records in batches of up to 10000 until the library returns
        // none. Records with the same ID, frequency and baud add to one event count, and the map
        // prints them ordered by ID, then frequency, then baud.
        for (;;) {
            const int64_t n = core.get_unid_stations(unid.data(), static_cast<int32_t>(unid.size()));
            if (n <= 0)
                break;
            for (int64_t k = 0; k < n; ++k)
                ++events[{unid[k].id, unid[k].frequency, unid[k].baud}];
        }
        for (const auto &[key, n] : events)
            std::printf("UNID ID %u %s kHz %u Bd: %d\n", std::get<0>(key),
                        qPrintable(QString::number(std::get<1>(key), 'f', 1)), std::get<2>(key), n);
        // The unidentified figure is the number of distinct (ID, frequency, baud) keys, not of
        // records.
        std::printf("stations heard: %d, unidentified: %zu\n", heard, events.size());
    } catch (const FunctionNotFoundException &e) {
        std::fprintf(stderr, "beacon-decode: %s\n", e.what());
        return 1;
    }
    return 0;
}
