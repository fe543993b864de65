// Writers of synthetic recordings: I/Q WAV files in every layout the
// application's recording readers accept, and raw USB audio.
//
// Each layout writes the header the matching reader expects (RIFF chunks,
// start time, centre frequency) and the file name that selects that reader.
// The first sample handed to write() is placed exactly where the reader
// starts reading samples; when a layout's reader starts after the beginning
// of the data chunk's payload, the bytes in between are zero.  Sample values
// are in full-scale units (1.0 = full scale) and are clipped.  One writer per
// file, used from one thread.
#ifndef DGPSGEN_WRITERS_H
#define DGPSGEN_WRITERS_H

#include <complex>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dgpsgen {

enum class SampleFormat { Int16, Int24, Int32, Float32 };

enum class RecordingLayout {
    SdrSharp,         // SDRSharp_YYYYMMDD_HHMMSSZ_<Hz>Hz_IQ.wav, 18-byte fmt, samples at 46
    SdrSharpBaseband, // HH-MM-SS_<Hz>Hz.wav, 16-byte fmt, samples at 44 (date = file's creation day)
    RfSpace,          // "auxi" chunk of 72 bytes (SYSTEMTIME start/end, centre, bandwidth)
    Perseus,          // "rcvr" chunk of 34 bytes (rates 125k, 250k, 500k, 1M, 2M only)
    Elad,             // "auxi" + "elad" chunks
    Studio1,          // "rcvr" chunk of 38 bytes, samples at 90
    Studio1Format2,   // "auxi" chunk of 164 bytes, samples at 216
    SdrRadio,         // "auxi" chunk of 1414+ bytes holding a UTF-16 text
    KiwiBrowser,      // <prefix>_YYYY-MM-DDThh_mm_ssZ_<kHz>_iq.wav, samples at 46
    KiwiRecorder,     // YYYYMMDDThhmmssZ_<Hz>_iq.wav, samples at 48
};

struct RecordingOptions {
    RecordingLayout layout = RecordingLayout::SdrSharp;
    SampleFormat format = SampleFormat::Int16;
    uint32_t sampleRate = 2000000; // frames per second
    int64_t centreHz = 300000;
    double startUnix = 0;           // Unix seconds of the first sample (whole seconds in names)
    std::string prefix = "dgpsgen"; // first piece of KiwiSDR browser names
};

int bytesPerComponent(SampleFormat f);

// File name (no folder) that makes the application pick the layout's reader.
std::string recordingFileName(const RecordingOptions &o);

// Byte offset of the first sample the layout's reader reads.
int recordingSampleOffset(const RecordingOptions &o);

// Parses "wav16", "wav24", "wav32", "wavf32" (false if unknown).
bool parseSampleFormat(const std::string &s, SampleFormat *f);
// Parses "sdrsharp", "sdrsharp-baseband", "rfspace", "perseus", "elad",
// "studio1", "studio1-2", "sdr-radio", "kiwi", "kiwi-recorder".
bool parseRecordingLayout(const std::string &s, RecordingLayout *l);

class IqWavWriter {
public:
    IqWavWriter() = default;
    ~IqWavWriter();
    IqWavWriter(const IqWavWriter &) = delete;
    IqWavWriter &operator=(const IqWavWriter &) = delete;

    // Creates the file at path (the caller usually joins a folder and
    // recordingFileName(o)).  Returns false on failure; see error().
    bool open(const std::string &path, const RecordingOptions &o);
    // Appends frames (I = real, Q = imaginary).
    bool write(const std::complex<float> *x, size_t n);
    // Fills in the lengths and the end time, closes the file.
    bool close();
    const std::string &error() const { return error_; }
    uint64_t framesWritten() const { return frames_; }

private:
    std::vector<uint8_t> header(uint64_t dataBytes) const;
    FILE *f_ = nullptr;
    RecordingOptions o_;
    uint64_t frames_ = 0;
    std::string error_;
    std::vector<uint8_t> buf_;
};

// 16-bit signed little-endian mono audio (USB audio as a receiver tuned to
// tunedKHz delivers it: audio Hz = station Hz - tuned Hz), either raw with no
// header or as a WAVE file with a canonical 44-byte header (the application
// reads audio recordings from their first byte, so the header passes as 22
// samples before the first audio sample).
class RawAudioWriter {
public:
    ~RawAudioWriter();
    bool open(const std::string &path, bool wavHeader = false, uint32_t sampleRate = 44100);
    bool write(const float *x, size_t n);
    bool close();
    const std::string &error() const { return error_; }

private:
    FILE *f_ = nullptr;
    bool wav_ = false;
    uint32_t rate_ = 44100;
    uint64_t samples_ = 0;
    std::string error_;
    std::vector<int16_t> buf_;
};

// Windows SYSTEMTIME (16 bytes) of a Unix time, UTC.
void unixToSystemTime(double unixTime, uint8_t out[16]);

} // namespace dgpsgen

#endif
