// Spectrum of the live input for the receiver window's display: 1024 bins
// across 280..330 kHz (bin 512 at 305 kHz, 48.828125 Hz per bin), each the
// pixel row (0..292, from the top) where that bin's line ends; the line hangs
// from the top, so a louder bin gives a longer line: 0 dBFS reaches the
// bottom row, kFloorDb and below (and bins outside the input's band) give 0.
//
// computeBeaconSpectrum is the pure kernel.  SpectrumMonitor keeps the
// newest samples of a live input: push() from the input's thread,
// render()/maxValue() from the application's thread (it locks).  While no
// sample arrives, render() returns the same values bit for bit.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace bc {

constexpr int kSpectrumBins = 1024;
constexpr int kSpectrumHeight = 292;
constexpr double kSpectrumCentreHz = 305000.0;
constexpr double kSpectrumBinHz = 50000.0 / 1024.0;
constexpr double kSpectrumFloorDb = -120.0; // dB of full scale per bin: row 0

// FFT length the kernel uses for a stream of rateHz (bins no wider than a
// display bin; at most 2^20).
std::size_t spectrumFftSize(double rateHz);

// x: the newest n samples (full scale 1.0) of a stream of rateHz whose DC is
// at centreHz; the last spectrumFftSize(rateHz) of them are used.
void computeBeaconSpectrum(const std::complex<float> *x, std::size_t n, double rateHz, double centreHz,
                           uint32_t out[kSpectrumBins]);

class SpectrumMonitor {
public:
    SpectrumMonitor();
    ~SpectrumMonitor();
    // New stream: forgets the samples and the readouts.
    void configure(double rateHz, double centreHz);
    void push(const std::complex<float> *x, std::size_t n);
    void render(uint32_t out[kSpectrumBins]);
    // Largest |I| or |Q| of the newest block, in 16-bit units (0..32768).
    int64_t maxValue() const;

private:
    mutable std::mutex m_mutex;
    double m_rate = 0.0, m_centre = 0.0;
    std::vector<std::complex<float>> m_ring; // newest samples, oldest first after m_pos
    std::size_t m_pos = 0, m_filled = 0;
    uint64_t m_generation = 0, m_renderedGeneration = ~uint64_t(0);
    std::vector<uint32_t> m_last;
    int64_t m_max = 0;
};

} // namespace bc
