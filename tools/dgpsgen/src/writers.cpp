/*
 * Writes two-channel IQ recordings as WAV files whose headers follow several SDR programs'
 * layouts, and 16-bit mono audio as raw or WAV. IqWavWriter::open checks the options and writes
 * header(0) as a placeholder of recordingSampleOffset bytes. write converts interleaved I/Q floats
 * to the chosen format and counts frames. close pads the file, builds the header again with the
 * real byte count and writes it over the placeholder. dataChunkAt, fmtChunkSize and
 * recordingSampleOffset define the layout that header and close share, so a change to one layout
 * must keep them in step. RawAudioWriter follows the same open, write, close order.
 */
#include "dgpsgen/writers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace dgpsgen {
namespace {

// These payload sizes decide where the data chunk lands in each layout. Changing one moves
// dataChunkAt and the sample offset with it.
constexpr int kRfSpaceAuxi = 72;    // "auxi" payload of RFSpace files
constexpr int kEladAuxi = 48;       // "auxi" payload of ELAD files (start, end, centre, bandwidth)
constexpr int kEladChunk = 32;      // "elad" payload
constexpr int kStudio1Rcvr = 38;    // "rcvr" payload of Studio1 files
constexpr int kStudio1F2Auxi = 164; // "auxi" payload of Studio1 format 2 files
constexpr int kSdrRadioAuxi = 1500; // "auxi" payload (UTF-16 text) of SDR-Radio files

struct Civil {
    int year, month, day, hour, minute, second, weekday, ms;
};

// Splits Unix seconds into UTC calendar fields. floor keeps negative times in the right day and
// second: -1.5 gives day -1, 23:59:58 and ms 500.
Civil civilOf(double unixTime)
{
    double whole = std::floor(unixTime);
    int64_t t = static_cast<int64_t>(whole);
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    // Days to civil date (proleptic Gregorian).
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    Civil c;
    c.year = static_cast<int>(y + (m <= 2));
    c.month = static_cast<int>(m);
    c.day = static_cast<int>(d);
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.second = static_cast<int>(secs % 60);
    // 0 means Sunday. Adding 11 keeps the result non-negative for days before 1970: day -1 gives
    // 3, a Wednesday.
    c.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday (4)
    c.ms = static_cast<int>(std::floor((unixTime - whole) * 1000.0));
    return c;
}

// Little-endian writes at a byte offset. Each grows the buffer when the field runs past its end.
void put16(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void putId(std::vector<uint8_t> &b, size_t at, const char *id)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    std::memcpy(&b[at], id, 4);
}
void putSystemTime(std::vector<uint8_t> &b, size_t at, double unixTime)
{
    uint8_t st[16];
    unixToSystemTime(unixTime, st);
    if (b.size() < at + 16)
        b.resize(at + 16);
    std::memcpy(&b[at], st, 16);
}

// The fixed buffer cuts output to 511 characters.
std::string printf2(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string printf2(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Fixed-point text with a point, whatever the locale (printf's "%f" would
// follow LC_NUMERIC of the process that links the generator).
std::string fixedText(double v, int prec)
{
    char b[400];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, prec);
    return std::string(b, r.ptr);
}

// Frequency in kHz as text that reads back (times 1000, fraction dropped) as hz.
std::string khzText(int64_t hz)
{
    // When the three-decimal text parses back just below hz, the truncating cast loses a hertz. Up
    // to three nudges of 1e-7 kHz, printed with seven decimals, are tried before falling back to
    // three decimals.
    for (int extra = 0; extra < 4; ++extra) {
        double v = hz / 1000.0 + extra * 1e-7;
        std::string s = fixedText(v, extra ? 7 : 3);
        double back = 0.0;
        std::from_chars(s.data(), s.data() + s.size(), back);
        if (static_cast<int64_t>(back * 1000.0) == hz)
            return s;
    }
    return fixedText(hz / 1000.0, 3);
}

// An 18-byte or longer fmt chunk carries a cbSize field, which header writes as fmtSize - 18, so
// KiwiRecorder states 2 extra bytes. The size also puts the next chunk at 36, 38 or 40.
int fmtChunkSize(RecordingLayout l)
{
    switch (l) {
    case RecordingLayout::SdrSharp:
    case RecordingLayout::RfSpace:
    case RecordingLayout::SdrRadio:
    case RecordingLayout::KiwiBrowser: return 18;
    case RecordingLayout::KiwiRecorder: return 20;
    default: return 16;
    }
}

// Where the "data" chunk's identifier stands.
int dataChunkAt(RecordingLayout l)
{
    // Offsets add the 12-byte RIFF header, 8 + the fmt size, then any extra chunks. For Elad, auxi
    // at 36 takes 8 + 48 bytes and the "elad" chunk 8 + 32, so data sits at 132.
    switch (l) {
    case RecordingLayout::SdrSharp:
    case RecordingLayout::KiwiBrowser: return 38;
    case RecordingLayout::SdrSharpBaseband: return 36;
    case RecordingLayout::KiwiRecorder: return 40;
    case RecordingLayout::RfSpace: return 46 + kRfSpaceAuxi;
    case RecordingLayout::Perseus: return 78;
    case RecordingLayout::Elad: return 52 + kEladAuxi + kEladChunk;
    case RecordingLayout::Studio1: return 44 + kStudio1Rcvr;
    case RecordingLayout::Studio1Format2: return 44 + kStudio1F2Auxi;
    case RecordingLayout::SdrRadio: return 46 + kSdrRadioAuxi;
    }
    return 36;
}

// Returns the position in the list, or -1 for any other rate.
int perseusRateIndex(uint32_t rate)
{
    const uint32_t rates[5] = {125000, 250000, 500000, 1000000, 2000000};
    for (int i = 0; i < 5; ++i)
        if (rates[i] == rate)
            return i;
    return -1;
}

// True when the file took every one of `bytes`.
bool writeAll(std::FILE *f, const void *data, size_t bytes) { return std::fwrite(data, 1, bytes, f) == bytes; }

// Writes the final header over the placeholder at the start of the file.
bool rewriteHeader(std::FILE *f, const std::vector<uint8_t> &h)
{
    // Leaves the file position just after the header. Both callers close the file next.
    return std::fseek(f, 0, SEEK_SET) == 0 && writeAll(f, h.data(), h.size());
}
} // namespace

int bytesPerComponent(SampleFormat f)
{
    switch (f) {
    case SampleFormat::Int16: return 2;
    case SampleFormat::Int24: return 3;
    default: return 4;
    }
}

// Eight 16-bit little-endian fields make 16 bytes, in the order year, month, weekday, day, hour,
// minute, second, millisecond.
void unixToSystemTime(double unixTime, uint8_t out[16])
{
    Civil c = civilOf(unixTime);
    const int v[8] = {c.year, c.month, c.weekday, c.day, c.hour, c.minute, c.second, c.ms};
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<uint8_t>(v[i]);
        out[2 * i + 1] = static_cast<uint8_t>(v[i] >> 8);
    }
}

int recordingSampleOffset(const RecordingOptions &o)
{
    // The payload begins 8 bytes after the "data" identifier. Every layout but RfSpace puts
    // samples right there.
    const int payload = dataChunkAt(o.layout) + 8;
    if (o.layout == RecordingLayout::RfSpace) {
        // The RFSpace reader starts at the first whole frame at or after byte 161
        // (156 for 24-bit samples), counted from the data payload.
        const int frame = 2 * bytesPerComponent(o.format);
        const int from = o.format == SampleFormat::Int24 ? 156 : 161;
        // Rounds the distance up to whole frames. With 16-bit samples the payload is at 126 and a
        // frame is 4 bytes: (161 - 126 + 3) / 4 * 4 = 36, so samples start at 162. With 24-bit,
        // 6-byte frames land exactly on 156.
        return payload + (from - payload + frame - 1) / frame * frame;
    }
    return payload;
}

std::string recordingFileName(const RecordingOptions &o)
{
    // The stamp is UTC from civilOf, and any fraction of a hertz is dropped.
    Civil c = civilOf(o.startUnix);
    const long long hz = static_cast<long long>(o.centreHz);
    const std::string stamp = printf2("%04d%02d%02d_%02d%02d%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    switch (o.layout) {
    case RecordingLayout::SdrSharp:
        return printf2("SDRSharp_%04d%02d%02d_%02d%02d%02dZ_%lldHz_IQ.wav", c.year, c.month, c.day, c.hour, c.minute,
                       c.second, hz);
    case RecordingLayout::SdrSharpBaseband: return printf2("%02d-%02d-%02d_%lldHz.wav", c.hour, c.minute, c.second, hz);
    case RecordingLayout::KiwiBrowser: {
        std::string prefix = o.prefix.empty() ? std::string("kiwi") : o.prefix;
        // Hyphens keep underscores for separating the stamp, frequency and "iq" parts of the name.
        std::replace(prefix.begin(), prefix.end(), '_', '-');
        return printf2("%s_%04d-%02d-%02dT%02d_%02d_%02dZ_%s_iq.wav", prefix.c_str(), c.year, c.month, c.day, c.hour,
                       c.minute, c.second, khzText(hz).c_str());
    }
    case RecordingLayout::KiwiRecorder:
        return printf2("%04d%02d%02dT%02d%02d%02dZ_%lld_iq.wav", c.year, c.month, c.day, c.hour, c.minute, c.second,
                       hz);
    // Formats recognised by their header: the name only has to avoid the
    // patterns that select a reader by name ("SDRSharp_", "...Hz.wav", "..._iq.wav").
    case RecordingLayout::RfSpace: return "dgpsgen_rfspace_" + stamp + printf2("_%lld.wav", hz);
    case RecordingLayout::Perseus: return "dgpsgen_perseus_" + stamp + printf2("_%lld.wav", hz);
    case RecordingLayout::Elad: return "dgpsgen_elad_" + stamp + printf2("_%lld.wav", hz);
    case RecordingLayout::Studio1: return "dgpsgen_studio1_" + stamp + printf2("_%lld.wav", hz);
    case RecordingLayout::Studio1Format2: return "dgpsgen_studio1f2_" + stamp + printf2("_%lld.wav", hz);
    case RecordingLayout::SdrRadio: return "dgpsgen_sdrradio_" + stamp + printf2("_%lld.wav", hz);
    }
    return "dgpsgen.wav";
}

// On an unknown name, *f is left unchanged and false returned.
bool parseSampleFormat(const std::string &s, SampleFormat *f)
{
    if (s == "wav16")
        *f = SampleFormat::Int16;
    else if (s == "wav24")
        *f = SampleFormat::Int24;
    else if (s == "wav32")
        *f = SampleFormat::Int32;
    else if (s == "wavf32")
        *f = SampleFormat::Float32;
    else
        return false;
    return true;
}

// The match is exact and case-sensitive. On no match, *l is left unchanged.
bool parseRecordingLayout(const std::string &s, RecordingLayout *l)
{
    static const std::pair<const char *, RecordingLayout> names[] = {
        {"sdrsharp", RecordingLayout::SdrSharp},
        {"sdrsharp-baseband", RecordingLayout::SdrSharpBaseband},
        {"rfspace", RecordingLayout::RfSpace},
        {"perseus", RecordingLayout::Perseus},
        {"elad", RecordingLayout::Elad},
        {"studio1", RecordingLayout::Studio1},
        {"studio1-2", RecordingLayout::Studio1Format2},
        {"sdr-radio", RecordingLayout::SdrRadio},
        {"kiwi", RecordingLayout::KiwiBrowser},
        {"kiwi-recorder", RecordingLayout::KiwiRecorder},
    };
    for (const auto &n : names)
        if (s == n.first) {
            *l = n.second;
            return true;
        }
    return false;
}

IqWavWriter::~IqWavWriter() { close(); }

// Builds exactly sampleAt bytes. Bytes not set stay zero, including RfSpace's gap between the data
// payload and the first sample.
std::vector<uint8_t> IqWavWriter::header(uint64_t dataBytes) const
{
    const int comp = bytesPerComponent(o_.format);
    const uint32_t blockAlign = static_cast<uint32_t>(2 * comp);
    const uint32_t byteRate = o_.sampleRate * blockAlign;
    const int fmtSize = fmtChunkSize(o_.layout);
    const int dataAt = dataChunkAt(o_.layout);
    const int sampleAt = recordingSampleOffset(o_);
    const uint64_t payload = static_cast<uint64_t>(dataAt + 8);
    // The data length counts that gap plus the samples, and the RIFF length adds a pad byte when
    // it is odd. u32 caps both at 0xFFFFFFFF for files past 4 GiB.
    const uint64_t dataLen = static_cast<uint64_t>(sampleAt) - payload + dataBytes;
    const uint64_t fileLen = payload + dataLen + (dataLen & 1);
    // Uses whole frames: 480000 bytes of 16-bit I/Q at 48000 Hz is 120000 frames, so the end is
    // 2.5 s after the start. With dataBytes 0 from open, it equals the start.
    const double endUnix =
        o_.startUnix + (o_.sampleRate ? static_cast<double>(dataBytes / blockAlign) / o_.sampleRate : 0);
    const uint32_t centre = static_cast<uint32_t>(o_.centreHz);
    auto u32 = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFull)); };

    std::vector<uint8_t> h(static_cast<size_t>(sampleAt), 0);
    putId(h, 0, "RIFF");
    put32(h, 4, u32(fileLen - 8));
    putId(h, 8, "WAVE");
    putId(h, 12, "fmt ");
    put32(h, 16, static_cast<uint32_t>(fmtSize));
    put16(h, 20, o_.format == SampleFormat::Float32 ? 3 : 1);
    put16(h, 22, 2);
    put32(h, 24, o_.sampleRate);
    put32(h, 28, byteRate);
    put16(h, 32, blockAlign);
    put16(h, 34, static_cast<uint32_t>(8 * comp));
    if (fmtSize >= 18)
        put16(h, 36, static_cast<uint32_t>(fmtSize - 18));

    switch (o_.layout) {
    case RecordingLayout::RfSpace:
        putId(h, 38, "auxi");
        put32(h, 42, kRfSpaceAuxi);
        putSystemTime(h, 46, o_.startUnix);
        putSystemTime(h, 62, endUnix);
        put32(h, 78, centre);
        put32(h, 90, o_.sampleRate);
        break;
    case RecordingLayout::Perseus:
        putId(h, 36, "rcvr");
        put32(h, 40, 34);
        put32(h, 44, centre);
        // open rejects other rates for Perseus, so max only guards the cast.
        put32(h, 48, static_cast<uint32_t>(std::max(0, perseusRateIndex(o_.sampleRate))));
        put32(h, 52, static_cast<uint32_t>(std::floor(o_.startUnix)));
        break;
    case RecordingLayout::Elad:
        putId(h, 36, "auxi");
        put32(h, 40, kEladAuxi);
        putSystemTime(h, 44, o_.startUnix);
        putSystemTime(h, 60, endUnix);
        put32(h, 76, centre);
        put32(h, 88, o_.sampleRate);
        putId(h, 44 + kEladAuxi, "elad");
        put32(h, 48 + kEladAuxi, kEladChunk);
        break;
    case RecordingLayout::Studio1:
        putId(h, 36, "rcvr");
        put32(h, 40, kStudio1Rcvr);
        put32(h, 44, centre);
        put32(h, 52, static_cast<uint32_t>(std::floor(o_.startUnix)));
        break;
    case RecordingLayout::Studio1Format2:
        putId(h, 36, "auxi");
        put32(h, 40, kStudio1F2Auxi);
        putSystemTime(h, 44, o_.startUnix);
        putSystemTime(h, 60, endUnix);
        put32(h, 76, centre);
        break;
    case RecordingLayout::SdrRadio: {
        putId(h, 38, "auxi");
        put32(h, 42, kSdrRadioAuxi);
        std::string text =
            printf2("<SDR-XML-Root><Definition BitsPerSample=\"%d\" BytesPerSecond=\"%u\" RadioCenterFreq=\"%u\" "
                    "SampleRate=\"%u\" UTCSeconds=\"%lld\" Channels=\"2\"/></SDR-XML-Root>",
                    8 * comp, byteRate, centre, o_.sampleRate, static_cast<long long>(std::floor(o_.startUnix)));
        // Padded with spaces to 750 characters, each stored as a 16-bit little-endian unit,
        // filling the 1500-byte chunk.
        text.resize(kSdrRadioAuxi / 2, ' ');
        for (size_t i = 0; i < text.size(); ++i)
            put16(h, 46 + 2 * i, static_cast<uint8_t>(text[i]));
        break;
    }
    default: break;
    }
    putId(h, static_cast<size_t>(dataAt), "data");
    put32(h, static_cast<size_t>(dataAt + 4), u32(dataLen));
    // The header stays exactly sampleAt bytes, so close's rewrite covers the placeholder and no
    // sample bytes.
    h.resize(static_cast<size_t>(sampleAt), 0);
    return h;
}

bool IqWavWriter::open(const std::string &path, const RecordingOptions &o)
{
    // A file still open is finished first. Options are copied, so header and close use this call's
    // values.
    close();
    error_.clear();
    o_ = o;
    frames_ = 0;
    if (o.sampleRate < 1 || o.sampleRate > 100000000) {
        error_ = "sample rate out of range";
        return false;
    }
    if (o.layout == RecordingLayout::Perseus && perseusRateIndex(o.sampleRate) < 0) {
        error_ = "Perseus recordings need a rate of 125000, 250000, 500000, 1000000 or 2000000";
        return false;
    }
    if (o.layout == RecordingLayout::Studio1 && bytesPerComponent(o.format) == 4) {
        error_ = "Studio1 recordings are read as 24-bit when they hold 32-bit samples";
        return false;
    }
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    // The placeholder has the final size and a zero data length, so samples start at the right
    // offset.
    std::vector<uint8_t> h = header(0);
    if (!writeAll(f_, h.data(), h.size())) {
        error_ = "write failed";
        return false;
    }
    return true;
}

bool IqWavWriter::write(const std::complex<float> *x, size_t n)
{
    if (!f_)
        return false;
    const int comp = bytesPerComponent(o_.format);
    buf_.resize(n * 2 * static_cast<size_t>(comp));
    uint8_t *p = buf_.data();
    const float *v = reinterpret_cast<const float *>(x);
    switch (o_.format) {
    case SampleFormat::Int16:
        for (size_t i = 0; i < 2 * n; ++i) {
            // Values are limited to ±1 before scaling, so full scale maps to ±32767. The 24- and
            // 32-bit cases do the same with their own maxima.
            float s = std::nearbyint(std::clamp(v[i], -1.0f, 1.0f) * 32767.0f);
            int16_t q = static_cast<int16_t>(s);
            std::memcpy(p + 2 * i, &q, 2);
        }
        break;
    case SampleFormat::Int24:
        for (size_t i = 0; i < 2 * n; ++i) {
            int32_t q = static_cast<int32_t>(std::lrint(std::clamp(v[i], -1.0f, 1.0f) * 8388607.0));
            // The 24-bit sample is the low three bytes of the two's-complement int, least
            // significant first.
            p[3 * i] = static_cast<uint8_t>(q);
            p[3 * i + 1] = static_cast<uint8_t>(q >> 8);
            p[3 * i + 2] = static_cast<uint8_t>(q >> 16);
        }
        break;
    case SampleFormat::Int32:
        for (size_t i = 0; i < 2 * n; ++i) {
            double s = std::clamp(static_cast<double>(v[i]), -1.0, 1.0) * 2147483647.0;
            int32_t q = static_cast<int32_t>(std::llrint(s));
            std::memcpy(p + 4 * i, &q, 4);
        }
        break;
    // Floats are copied as they sit in memory, 8 bytes per frame.
    case SampleFormat::Float32: std::memcpy(p, v, 8 * n); break;
    }
    if (!writeAll(f_, p, buf_.size())) {
        error_ = "write failed";
        return false;
    }
    // Frames are counted only after a full write; close turns the count into dataBytes.
    frames_ += n;
    return true;
}

bool IqWavWriter::close()
{
    // Called again after closing, or never opened, it reports whether an error is recorded.
    if (!f_)
        return error_.empty();
    bool ok = true;
    const uint64_t dataBytes = frames_ * 2 * static_cast<uint64_t>(bytesPerComponent(o_.format));
    // Matches the length header computes: the RfSpace gap plus the samples.
    const uint64_t dataLen = static_cast<uint64_t>(recordingSampleOffset(o_) - dataChunkAt(o_.layout) - 8) + dataBytes;
    if (dataLen & 1)
        ok = std::fputc(0, f_) != EOF; // RIFF chunks end on an even byte
    // Readers need at least 3000 bytes; a very short recording is padded.
    long end = std::ftell(f_);
    // This padding follows the data chunk and is counted in no chunk length.
    if (ok && end >= 0 && end < 3000) {
        std::vector<uint8_t> zero(static_cast<size_t>(3000 - end), 0);
        ok = writeAll(f_, zero.data(), zero.size());
    }
    std::vector<uint8_t> h = header(dataBytes);
    ok = ok && rewriteHeader(f_, h);
    // fclose runs even after a failed step, and f_ is cleared either way.
    ok = (std::fclose(f_) == 0) && ok;
    f_ = nullptr;
    if (!ok && error_.empty())
        error_ = "write failed";
    return ok;
}

RawAudioWriter::~RawAudioWriter() { close(); }

namespace {
// A 44-byte header for one 16-bit channel. The data length is capped below 4 GiB, and the RIFF
// length is 36 + data + a pad byte when odd.
std::vector<uint8_t> monoWavHeader(uint32_t rate, uint64_t samples)
{
    const uint32_t dataLen = static_cast<uint32_t>(std::min<uint64_t>(samples * 2, 0xFFFFFFF0ull));
    std::vector<uint8_t> h(44, 0);
    putId(h, 0, "RIFF");
    put32(h, 4, 36 + dataLen + (dataLen & 1));
    putId(h, 8, "WAVE");
    putId(h, 12, "fmt ");
    put32(h, 16, 16);
    put16(h, 20, 1);
    put16(h, 22, 1);
    put32(h, 24, rate);
    put32(h, 28, rate * 2);
    put16(h, 32, 2);
    put16(h, 34, 16);
    putId(h, 36, "data");
    put32(h, 40, dataLen);
    return h;
}
} // namespace

bool RawAudioWriter::open(const std::string &path, bool wavHeader, uint32_t sampleRate)
{
    close();
    error_.clear();
    // Without a header, the file holds bare samples and close only closes it.
    wav_ = wavHeader;
    rate_ = sampleRate;
    samples_ = 0;
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    if (wav_) {
        std::vector<uint8_t> h = monoWavHeader(rate_, 0);
        if (!writeAll(f_, h.data(), h.size()))
            error_ = "write failed";
    }
    return error_.empty();
}

bool RawAudioWriter::write(const float *x, size_t n)
{
    if (!f_)
        return false;
    buf_.resize(n);
    // Uses the same limit and scale as the 16-bit IQ samples.
    for (size_t i = 0; i < n; ++i)
        buf_[i] = static_cast<int16_t>(std::nearbyint(std::clamp(x[i], -1.0f, 1.0f) * 32767.0f));
    // Little-endian on every platform this runs on; swap bytes elsewhere.
    if (!writeAll(f_, buf_.data(), 2 * n)) {
        error_ = "write failed";
        return false;
    }
    samples_ += n;
    return true;
}

bool RawAudioWriter::close()
{
    if (!f_)
        return error_.empty();
    bool ok = true;
    if (wav_) {
        // Rewritten with the final sample count once writing is done.
        std::vector<uint8_t> h = monoWavHeader(rate_, samples_);
        ok = rewriteHeader(f_, h);
    }
    ok = (std::fclose(f_) == 0) && ok;
    f_ = nullptr;
    if (!ok)
        error_ = "write failed";
    return ok;
}

} // namespace dgpsgen
