/*
 * Turns the newest samples into display rows for a fixed band around kSpectrumCentreHz and keeps
 * those samples for a live input. computeBeaconSpectrum applies a Hann window, runs a power-of-two
 * FFT and gives each display bin the strongest FFT bin under it. SpectrumMonitor keeps pushed
 * samples in a ring the size of that FFT and bumps a generation on each change; render()
 * recomputes only when the generation moved.
 */
#include "pipeline/spectrum.h"

#include "dsp/bank_fftw.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bc {

std::size_t spectrumFftSize(double rateHz)
{
    // Doubles until an FFT bin is no wider than a display bin: at 2,000,000 Hz, 32768 bins span
    // 1.6 MHz, too little, so n ends at 65536.
    std::size_t n = 256;
    while (n < (1u << 20) && static_cast<double>(n) * kSpectrumBinHz < rateHz)
        n *= 2;
    return n;
}

void computeBeaconSpectrum(const std::complex<float> *x, std::size_t n, double rateHz, double centreHz,
                           uint32_t out[kSpectrumBins])
{
    std::fill(out, out + kSpectrumBins, 0u);
    if (!(rateHz > 0.0) || x == nullptr || n == 0)
        return;
    const std::size_t N = spectrumFftSize(rateHz);
    const std::size_t used = std::min(n, N);
    // Only the newest N samples enter; with fewer, the rest of the buffer stays zero.
    const std::complex<float> *src = x + (n - used);

    fftwf_complex *buf = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * N));
    fftwf_plan plan;
    {
        // FFTW planning is not thread-safe, so creating and destroying plans share one lock.
        std::lock_guard<std::mutex> lock(fftwPlanLock());
        plan = fftwf_plan_dft_1d(static_cast<int>(N), buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    std::memset(buf, 0, sizeof(fftwf_complex) * N);
    double wsum = 0.0;
    for (std::size_t i = 0; i < used; ++i) {
        const double w = used > 1 ? 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (used - 1)) : 1.0;
        wsum += w;
        buf[i][0] = static_cast<float>(src[i].real() * w);
        buf[i][1] = static_cast<float>(src[i].imag() * w);
    }
    fftwf_execute(plan);
    // Dividing by the squared window sum puts a full-scale tone at a bin centre near 0 dB.
    const double norm = 1.0 / std::max(wsum * wsum, 1e-30);
    const double binHz = rateHz / static_cast<double>(N);
    for (int i = 0; i < kSpectrumBins; ++i) {
        // Display bin i sits at kSpectrumCentreHz + (i-512)·kSpectrumBinHz; minus centreHz gives
        // its baseband offset, and bins beyond half the rate stay 0.
        const double f = kSpectrumCentreHz + (i - kSpectrumBins / 2) * kSpectrumBinHz - centreHz;
        if (std::fabs(f) > rateHz / 2.0)
            continue;
        // Strongest FFT bin under the display bin (at least the nearest one).
        long lo = std::lround((f - kSpectrumBinHz / 2) / binHz), hi = std::lround((f + kSpectrumBinHz / 2) / binHz);
        if (hi < lo)
            hi = lo;
        double p = 0.0;
        for (long k = lo; k <= hi; ++k) {
            // Negative offsets wrap to the upper half of the output, where FFTW keeps negative
            // frequencies.
            long kk = k % static_cast<long>(N);
            if (kk < 0)
                kk += static_cast<long>(N);
            p = std::max(p, (double(buf[kk][0]) * buf[kk][0] + double(buf[kk][1]) * buf[kk][1]) * norm);
        }
        const double db = 10.0 * std::log10(p + 1e-30);
        // Maps kSpectrumFloorDb..0 dB linearly onto rows 0..kSpectrumHeight: -60 dB gives row 146.
        const double row = (db - kSpectrumFloorDb) * kSpectrumHeight / -kSpectrumFloorDb;
        out[i] = static_cast<uint32_t>(std::clamp(std::lround(row), 0L, static_cast<long>(kSpectrumHeight)));
    }
    {
        std::lock_guard<std::mutex> lock(fftwPlanLock());
        fftwf_destroy_plan(plan);
    }
    fftwf_free(buf);
}

SpectrumMonitor::SpectrumMonitor() : m_last(kSpectrumBins, 0u) {}
SpectrumMonitor::~SpectrumMonitor() = default;

void SpectrumMonitor::configure(double rateHz, double centreHz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rate = rateHz;
    m_centre = centreHz;
    m_ring.assign(rateHz > 0.0 ? spectrumFftSize(rateHz) : 0, std::complex<float>());
    m_pos = m_filled = 0;
    m_max = 0;
    ++m_generation;
}

void SpectrumMonitor::push(const std::complex<float> *x, std::size_t n)
{
    if (x == nullptr || n == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ring.empty())
        return;
    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::max(std::fabs(x[i].real()), std::fabs(x[i].imag())));
    // Only the newest block's peak is kept, capped at 32768.
    m_max = std::min<int64_t>(32768, std::lround(peak * 32768.0f));
    const std::size_t cap = m_ring.size();
    // A block at least as long as the ring replaces it with its last cap samples.
    if (n >= cap) {
        std::copy(x + (n - cap), x + n, m_ring.begin());
        m_pos = 0;
        m_filled = cap;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            m_ring[m_pos] = x[i];
            m_pos = (m_pos + 1) % cap;
        }
        m_filled = std::min(cap, m_filled + n);
    }
    ++m_generation;
}

void SpectrumMonitor::render(uint32_t out[kSpectrumBins])
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_renderedGeneration starts at all ones, so the first call computes even before any push.
    if (m_generation != m_renderedGeneration) {
        std::vector<std::complex<float>> ordered(m_filled);
        const std::size_t cap = m_ring.size();
        for (std::size_t i = 0; i < m_filled; ++i)
            ordered[i] = m_ring[(m_pos + cap - m_filled + i) % cap];
        computeBeaconSpectrum(ordered.data(), ordered.size(), m_rate, m_centre, m_last.data());
        m_renderedGeneration = m_generation;
    }
    std::copy(m_last.begin(), m_last.end(), out);
}

int64_t SpectrumMonitor::maxValue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_max;
}

} // namespace bc
