#include "dsp/msk_demodulator.h"

#include "dsp/bank_fftw.h"
#include "dsp/sincos_table.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace bc::dsp {

namespace {

// Second-order loop gains for a phase detector of unit gain, updated once
// per sample: noise bandwidth bn (Hz) at sample rate fs, damping 0.707.
void loopGains(double bn, double fs, double &kp, double &ki)
{
    const double zeta = 0.7071;
    const double th = (bn / fs) / (zeta + 0.25 / zeta);
    const double d = 1.0 + 2.0 * zeta * th + th * th;
    kp = 4.0 * zeta * th / d;
    ki = 4.0 * th * th / d;
}

// One 512-point forward FFT plan for every demodulator, made once under the
// library's planning lock; FFTW runs a finished plan on any buffers from any
// thread (unaligned allowed, so vectors do).
fftwf_plan acquisitionPlan(int n)
{
    static const fftwf_plan plan = [n] {
        std::lock_guard<std::mutex> lock(fftwPlanLock());
        std::vector<std::complex<float>> tmp(static_cast<std::size_t>(n));
        auto *p = reinterpret_cast<fftwf_complex *>(tmp.data());
        return fftwf_plan_dft_1d(n, p, p, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
    }();
    return plan;
}

constexpr double kLineThreshold = 5.0; // pair power over mean spectrum
constexpr double kTwoPi = 6.283185307179586;

} // namespace

MskDemodulator::MskDemodulator(double baud, double maxOffsetHz)
    : baud_(baud), fs_(kSamplesPerBit * baud), maxOffsetHz_(maxOffsetHz), tab_(sinCosTable())
{
    loopGains(0.010 * baud_, fs_, kpc_[0], kic_[0]);
    loopGains(0.005 * baud_, fs_, kpt_[0], kit_[0]);
    loopGains(0.040 * baud_, fs_, kpc_[1], kic_[1]);
    loopGains(0.030 * baud_, fs_, kpt_[1], kit_[1]);
    mfw_.assign(65 * kMfTaps, 0.0f);
    for (int p = 0; p <= 64; ++p) {
        const double f = p / 64.0;
        for (int i = 0; i < kMfTaps; ++i) {
            const double off = (i - (kSamplesPerBit - 1)) - f; // sample minus boundary, samples
            mfw_[static_cast<std::size_t>(p * kMfTaps + i)] =
                std::fabs(off) >= kSamplesPerBit ? 0.0f : static_cast<float>(std::cos(M_PI * off / kMfTaps));
        }
    }
    acqBuf_.assign(kFft, {0, 0});
    spec_.assign(kFft, 0.0f);
    plan_ = acquisitionPlan(kFft);
    hann_.resize(kFft);
    for (int i = 0; i < kFft; ++i)
        hann_[static_cast<std::size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / kFft));
    reset();
}

void MskDemodulator::reset()
{
    theta_ = 0;
    wc_ = 0.0;
    psi_ = 0.0;
    wt_ = 1.0 / kSamplesPerBit;
    k_ = 0;
    amp_ = pow_ = 0.0f;
    for (auto &z : z_)
        z = {0, 0};
    n_ = 0;
    wideUntil_ = 200 * kSamplesPerBit; // settle fast after a reset
    npend_ = 0;
    acqFill_ = 0;
    acqPair_ = {0, 0};
    blocks_ = 0;
    linesSeen_ = false;
    std::fill(spec_.begin(), spec_.end(), 0.0f);
}

double MskDemodulator::carrierHz() const { return wc_ * fs_; }

void MskDemodulator::loopStep(std::complex<float> y)
{
    const float yr = y.real(), yi = y.imag();
    const float qr = yr * yr - yi * yi, qi = 2.0f * yr * yi; // y squared
    constexpr float avg = 1.0f / (kSamplesPerBit * 32.0f);

    // Line phases 2 theta +- timing phase; the timing phase is pi per bit and
    // the last boundary crossed is k-1.
    const uint32_t psiPh = static_cast<uint32_t>((psi_ + static_cast<double>((k_ - 1) & 1)) * 2147483648.0);
    const uint32_t two = theta_ * 2u;
    const std::complex<float> lp = phasor(tab_, two + psiPh);
    const std::complex<float> lm = phasor(tab_, two - psiPh);
    // q * conj(line)
    const float epr = qr * lp.real() + qi * lp.imag(), epi = qi * lp.real() - qr * lp.imag();
    const float emr = qr * lm.real() + qi * lm.imag(), emi = qi * lm.real() - qr * lm.imag();
    // Normalised by the line amplitude as it stood before this sample: the
    // division then waits on nothing of this sample's and leaves the
    // carrier's sample-to-sample chain (the slow, 128-sample averages hardly
    // move in one step).
    float a = amp_ > 0.1f * pow_ ? amp_ : 0.1f * pow_;
    if (!(a > 1e-30f))
        a = 1e-30f;
    const float inv = 1.0f / a;
    amp_ += avg * (0.5f * (epr + emr) - amp_);
    pow_ += avg * (yr * yr + yi * yi - pow_);
    const float ip = std::min(4.0f, std::max(-4.0f, epi * inv));
    const float im = std::min(4.0f, std::max(-4.0f, emi * inv));
    const float ec = 0.25f * (ip + im); // carrier phase error, rad
    const float et = 0.5f * (ip - im);  // timing phase error, rad (pi per bit)

    const int g = n_ < wideUntil_ ? 1 : 0;
    constexpr float inv2pi = static_cast<float>(1.0 / kTwoPi);
    const double dTheta = wc_ + kpc_[g] * (ec * inv2pi); // cycles, |dTheta| < 0.5
    wc_ += kic_[g] * (ec * inv2pi);
    theta_ += static_cast<uint32_t>(static_cast<int32_t>(dTheta * 4294967296.0));

    constexpr float invPi = static_cast<float>(1.0 / M_PI);
    const double etBits = et * invPi;
    double dpsi = wt_ + kpt_[g] * etBits;
    wt_ += kit_[g] * etBits;
    constexpr double nominal = 1.0 / kSamplesPerBit;
    wt_ = std::min(nominal * 1.01, std::max(nominal * 0.99, wt_));
    dpsi = std::min(nominal * 1.5, std::max(nominal * 0.5, dpsi));
    psi_ += dpsi;
}

float MskDemodulator::matchedFilter(double tk, int64_t k) const
{
    const double fl = std::floor(tk);
    int64_t n0 = static_cast<int64_t>(fl);
    const int p = static_cast<int>(std::lround((tk - fl) * 64.0));
    const float *w = &mfw_[static_cast<std::size_t>(p * kMfTaps)];
    std::complex<float> acc = {0, 0};
    for (int i = 0; i < kMfTaps; ++i)
        acc += w[i] * z_[(n0 - (kSamplesPerBit - 1) + i) & (kRing - 1)];
    // Undo j^k: the symbol lies on the real axis (k even) or imaginary (odd).
    switch (k & 3) {
    case 0: return acc.real();
    case 1: return acc.imag();
    case 2: return -acc.real();
    default: return -acc.imag();
    }
}

void MskDemodulator::acquisition()
{
    // A partial block (early look after reset) is windowed over what has
    // arrived and zero-padded; it replaces the spectrum instead of adding.
    const int fill = acqFill_;
    const bool full = fill == kFft;
    std::vector<std::complex<float>> &x = acqWork_;
    x.assign(kFft, {0, 0});
    const int step = kFft / fill;
    for (int i = 0; i < fill; ++i)
        x[static_cast<std::size_t>(i)] =
            acqBuf_[static_cast<std::size_t>(i)] * hann_[static_cast<std::size_t>(i * step)];
    auto *fx = reinterpret_cast<fftwf_complex *>(x.data());
    fftwf_execute_dft(static_cast<fftwf_plan>(plan_), fx, fx);
    double mean = 0.0;
    for (int i = 0; i < kFft; ++i) {
        const float pw = std::norm(x[static_cast<std::size_t>(i)]);
        float &s = spec_[static_cast<std::size_t>(i)];
        s = (blocks_ == 0 || !full) ? pw : 0.5f * s + 0.5f * pw;
        mean += s;
    }
    if (full)
        ++blocks_;
    mean /= kFft;
    if (mean <= 0.0)
        return;

    const double binHz = (fs_ / kAcqDecimation) / kFft; // of the squared signal
    const int half = static_cast<int>(std::lround((baud_ / 2.0) / binHz));
    const int kmax = static_cast<int>(std::ceil(2.0 * maxOffsetHz_ / binHz));
    auto at = [&](int k) { return static_cast<double>(spec_[static_cast<std::size_t>(k & (kFft - 1))]); };
    auto score = [&](int k) { return at(k - half) + at(k + half); };
    int best = 0;
    double bestScore = -1.0;
    for (int k = -kmax; k <= kmax; ++k) {
        const double s = score(k);
        if (s > bestScore) {
            bestScore = s;
            best = k;
        }
    }
    linesSeen_ = bestScore > kLineThreshold * 2.0 * mean;
    if (!linesSeen_)
        return;
    const double l = score(best - 1), r = score(best + 1);
    const double den = l - 2.0 * bestScore + r;
    const double frac = den < 0.0 ? std::clamp(0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
    const double fcHz = 0.5 * (best + frac) * binHz;
    if (std::fabs(fcHz - carrierHz()) > baud_ / 256.0 * (full ? 1.0 : 2.0)) {
        wc_ = fcHz / fs_;
        wideUntil_ = n_ + 200 * kSamplesPerBit;
    }
}

} // namespace bc::dsp
