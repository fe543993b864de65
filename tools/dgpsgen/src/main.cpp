// dgpsgen: writes a synthetic DGPS beacon recording and its ground truth.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dgpsgen/dgpsgen.h"

using namespace dgpsgen;

namespace {

// Printed for --help and appended to errors for an unknown option or a missing --out.
const char *kUsage = "usage: dgpsgen --out FILE|DIR/ [options] [--station kHz:baud:id:ebn0[:offsetHz]]...\n"
                     "\n"
                     "Writes a synthetic recording of DGPS beacons (RTCM SC-104 over MSK) and,\n"
                     "with --truth, a JSON list of every message sent.\n"
                     "\n"
                     "  --out PATH          output file; a folder (existing, or ending in /) gets the\n"
                     "                      file name that the recording's reader expects\n"
                     "  --format F          wav16 | wav24 | wav32 | wavf32 | audio | audio-wav\n"
                     "                      (default wav16); audio: raw 16-bit signed little-endian\n"
                     "                      mono of a receiver in USB; audio-wav: the same in a WAVE file\n"
                     "  --layout L          I/Q header and name: sdrsharp (default), sdrsharp-baseband,\n"
                     "                      rfspace, perseus, elad, studio1, studio1-2, sdr-radio,\n"
                     "                      kiwi, kiwi-recorder\n"
                     "  --rate R            samples per second (default 2000000; audio 44100)\n"
                     "  --centre HZ         centre frequency of the I/Q band (default 304250)\n"
                     "  --tuned KHZ         audio: USB dial frequency; audio Hz = station - tuned\n"
                     "  --seconds S         length (default 60)\n"
                     "  --start UNIX        Unix time of the first sample (default 1700000000)\n"
                     "  --station SPEC      kHz:baud:id:ebn0[:offsetHz], repeatable; Eb/N0 in dB is\n"
                     "                      A^2*Tb/N0 with N0 = noise variance / sample rate\n"
                     "  --noise-only        no stations (any --station is ignored)\n"
                     "  --no-noise          stations without noise\n"
                     "  --seed N            random seed (default 1); same seed, same file\n"
                     "  --clock-ppm P       sample clock error in ppm\n"
                     "  --fading            Rayleigh fading on every station\n"
                     "  --fading-hz F       fading Doppler spread (default 0.05)\n"
                     "  --impulsive         impulsive static (lightning crashes)\n"
                     "  --gps-utc N         GPS - UTC in seconds for the Z-counts (default 18)\n"
                     "  --type9-only        send only 7-word type 9 messages (default: a reference\n"
                     "                      station's schedule: type 9 frames of 1-3 satellites, null\n"
                     "                      frames back to back, types 3, 7 and 16 now and then)\n"
                     "  --level DBFS        RMS level of the output per component (default -20)\n"
                     "  --truth FILE        write the ground truth as JSON\n"
                     "  --help              this text\n";

// Splits on ':' into 4 or 5 fields, e.g. "304:100:5:12:-3.5"; each field must be parsed to its
// end, baud must be positive and the id within 0..1023.
bool parseStation(const std::string &spec, StationConfig *s)
{
    std::vector<std::string> p;
    size_t a = 0;
    while (true) {
        size_t b = spec.find(':', a);
        // Without a colon the field runs to the end of the string, and the loop stops after
        // pushing it.
        p.push_back(spec.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos)
            break;
        a = b + 1;
    }
    if (p.size() < 4 || p.size() > 5)
        return false;
    char *end = nullptr;
    s->channelKHz = std::strtod(p[0].c_str(), &end);
    if (*end)
        return false;
    s->baud = static_cast<int>(std::strtol(p[1].c_str(), &end, 10));
    if (*end || s->baud <= 0)
        return false;
    s->stationId = static_cast<int>(std::strtol(p[2].c_str(), &end, 10));
    if (*end || s->stationId < 0 || s->stationId > 1023)
        return false;
    s->ebn0Db = std::strtod(p[3].c_str(), &end);
    if (*end)
        return false;
    if (p.size() == 5) {
        s->offsetHz = std::strtod(p[4].c_str(), &end);
        if (*end)
            return false;
    }
    return true;
}

// A trailing slash counts as a folder without checking that it exists; otherwise stat must report
// a directory.
bool isDirectory(const std::string &p)
{
    struct stat st;
    return (!p.empty() && p.back() == '/') || (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

} // namespace

int main(int argc, char **argv)
{
    BandConfig cfg;
    // These defaults match the ones stated in the usage text.
    cfg.centreHz = 304250;
    cfg.startUnix = 1700000000;
    std::string out, truthPath, format = "wav16", layoutName = "sdrsharp";
    // rate -1 and a NaN tunedKHz mean the option was not given; the format picks the rate later.
    double seconds = 60, rate = -1, tunedKHz = NAN, levelDb = -20;
    bool noiseOnly = false, type9Only = false;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and advances i; exits with status 2 when the option is the last
        // argument.
        auto value = [&](const char *name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "dgpsgen: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        // The whole value must parse as a number; an empty value or trailing text exits with
        // status 2.
        auto number = [&](const char *name) {
            std::string v = value(name);
            char *end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            if (v.empty() || *end) {
                std::fprintf(stderr, "dgpsgen: bad number for %s: %s\n", name, v.c_str());
                std::exit(2);
            }
            return d;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--out")
            out = value("--out");
        else if (a == "--format")
            format = value("--format");
        else if (a == "--layout")
            layoutName = value("--layout");
        else if (a == "--rate")
            rate = number("--rate");
        else if (a == "--centre" || a == "--center")
            cfg.centreHz = number("--centre");
        else if (a == "--tuned")
            tunedKHz = number("--tuned");
        else if (a == "--seconds")
            seconds = number("--seconds");
        else if (a == "--start")
            cfg.startUnix = number("--start");
        else if (a == "--station") {
            StationConfig s;
            std::string spec = value("--station");
            if (!parseStation(spec, &s)) {
                std::fprintf(stderr, "dgpsgen: bad station (kHz:baud:id:ebn0[:offsetHz]): %s\n", spec.c_str());
                return 2;
            }
            cfg.stations.push_back(s);
        } else if (a == "--noise-only")
            noiseOnly = true;
        else if (a == "--no-noise")
            cfg.noise = false;
        else if (a == "--seed")
            cfg.seed = static_cast<uint64_t>(number("--seed"));
        else if (a == "--clock-ppm")
            cfg.clockPpm = number("--clock-ppm");
        else if (a == "--fading")
            cfg.fading = true;
        else if (a == "--fading-hz")
            cfg.fadingHz = number("--fading-hz");
        else if (a == "--impulsive")
            cfg.impulsive = true;
        else if (a == "--gps-utc")
            cfg.gpsUtcOffsetS = static_cast<int>(number("--gps-utc"));
        else if (a == "--type9-only")
            type9Only = true;
        else if (a == "--level")
            levelDb = number("--level");
        else if (a == "--truth")
            truthPath = value("--truth");
        else {
            std::fprintf(stderr, "dgpsgen: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "dgpsgen: --out is required\n%s", kUsage);
        return 2;
    }
    // Applied after parsing, so --noise-only wins whatever the order of the options.
    if (noiseOnly)
        cfg.stations.clear();
    if (noiseOnly && !cfg.noise) {
        std::fprintf(stderr, "dgpsgen: --noise-only with --no-noise leaves nothing to write\n");
        return 2;
    }
    // The flag lives in each station's schedule, so it is copied to every station after parsing.
    for (StationConfig &s : cfg.stations)
        s.schedule.type9Only = type9Only;
    // dBFS to linear per-component RMS, e.g. -20 gives 0.1.
    cfg.outputRms = std::pow(10.0, levelDb / 20.0);
    if (seconds <= 0) {
        std::fprintf(stderr, "dgpsgen: --seconds must be positive\n");
        return 2;
    }

    const bool audio = format == "audio" || format == "audio-wav";
    // An explicit positive rate wins; otherwise audio defaults to 44100 and I/Q to 2000000.
    cfg.sampleRate = rate > 0 ? rate : (audio ? 44100 : 2000000);
    if (audio) {
        cfg.realOutput = true;
        // The USB dial becomes the centre, so a station at 304 kHz tuned at 303 kHz plays at 1000
        // Hz.
        if (!std::isnan(tunedKHz))
            cfg.centreHz = tunedKHz * 1000.0;
    }
    // E.g. 60 s at 2 MHz gives 120,000,000 samples.
    const uint64_t total = static_cast<uint64_t>(std::llround(seconds * cfg.sampleRate));
    // Samples per pass to the writer; the synthesizer splits each pass into its own smaller
    // blocks.
    const size_t chunk = 1 << 16;

    // Setup runs here, before any file is opened.
    BandSynthesizer band(cfg);
    std::string path = out;
    if (audio) {
        const bool wav = format == "audio-wav";
        if (isDirectory(out))
            path = out + (out.back() == '/' ? "" : "/") + (wav ? "dgpsgen_usb_audio.wav" : "dgpsgen_usb_audio.raw");
        RawAudioWriter w;
        if (!w.open(path, wav, static_cast<uint32_t>(std::llround(cfg.sampleRate)))) {
            std::fprintf(stderr, "dgpsgen: %s\n", w.error().c_str());
            return 1;
        }
        std::vector<float> buf(chunk);
        for (uint64_t done = 0; done < total;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, total - done));
            band.generateReal(buf.data(), n);
            // On a write failure the loop stops and the file is still closed.
            if (!w.write(buf.data(), n))
                break;
            done += n;
        }
        if (!w.close()) {
            std::fprintf(stderr, "dgpsgen: %s\n", w.error().c_str());
            return 1;
        }
    } else {
        RecordingOptions o;
        if (!parseSampleFormat(format, &o.format)) {
            std::fprintf(stderr, "dgpsgen: unknown format %s\n", format.c_str());
            return 2;
        }
        if (!parseRecordingLayout(layoutName, &o.layout)) {
            std::fprintf(stderr, "dgpsgen: unknown layout %s\n", layoutName.c_str());
            return 2;
        }
        // The writer takes whole-number rate and centre, while the synthesizer keeps the unrounded
        // values.
        o.sampleRate = static_cast<uint32_t>(std::llround(cfg.sampleRate));
        o.centreHz = static_cast<int64_t>(std::llround(cfg.centreHz));
        o.startUnix = cfg.startUnix;
        if (isDirectory(out))
            path = out + (out.back() == '/' ? "" : "/") + recordingFileName(o);
        IqWavWriter w;
        if (!w.open(path, o)) {
            std::fprintf(stderr, "dgpsgen: %s\n", w.error().c_str());
            return 1;
        }
        std::vector<std::complex<float>> buf(chunk);
        for (uint64_t done = 0; done < total;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, total - done));
            band.generate(buf.data(), n);
            if (!w.write(buf.data(), n))
                break;
            done += n;
        }
        if (!w.close()) {
            std::fprintf(stderr, "dgpsgen: %s\n", w.error().c_str());
            return 1;
        }
    }
    // Must follow the last sample so every truth entry gets its final complete flag before being
    // written.
    band.finish();
    if (!truthPath.empty()) {
        std::ofstream t(truthPath);
        t << truthToJson(cfg, band.truth());
        // A failed open or write leaves the stream bad, and the program exits with status 1.
        if (!t) {
            std::fprintf(stderr, "dgpsgen: cannot write %s\n", truthPath.c_str());
            return 1;
        }
    }
    // Prints the actual path, so callers learn the generated name when --out was a folder.
    std::printf("%s\n", path.c_str());
    return 0;
}
