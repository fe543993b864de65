// Synthetic I/Q recordings for end-to-end tests: a band from dgpsgen written
// as an SDRSharp-style WAV recording named as the program expects.  Link
// dgpsgen; main thread only.
#pragma once

#include "dgpsgen/band.h"
#include "dgpsgen/writers.h"

#include <gtest/gtest.h>

#include <QString>

#include <complex>
#include <cstdint>
#include <vector>

namespace testsupport {

// Recording options for `band`: SDRSharp layout at the band's rate, centre and start.
inline dgpsgen::RecordingOptions sdrSharpOptions(const dgpsgen::BandConfig &band)
{
    dgpsgen::RecordingOptions options;
    options.layout = dgpsgen::RecordingLayout::SdrSharp;
    options.sampleRate = uint32_t(band.sampleRate);
    options.centreHz = int64_t(band.centreHz);
    options.startUnix = band.startUnix;
    return options;
}

// Writes `seconds` of `band` to `path`; `truth` receives every message sent.
// A write failure fails the test.
inline void writeBandRecording(const dgpsgen::BandConfig &band, const dgpsgen::RecordingOptions &options,
                               const QString &path, int seconds, std::vector<dgpsgen::TruthMessage> &truth)
{
    dgpsgen::BandSynthesizer synth(band);
    dgpsgen::IqWavWriter writer;
    ASSERT_TRUE(writer.open(path.toStdString(), options)) << writer.error();
    std::vector<std::complex<float>> buf(25000);
    const long long blocks = (long long)seconds * (long long)band.sampleRate / (long long)buf.size();
    for (long long k = 0; k < blocks; ++k) {
        synth.generate(buf.data(), buf.size());
        ASSERT_TRUE(writer.write(buf.data(), buf.size()));
    }
    ASSERT_TRUE(writer.close());
    synth.finish();
    truth = synth.truth();
}

} // namespace testsupport
