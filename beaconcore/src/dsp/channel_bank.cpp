#include "dsp/channel_bank.h"

#include "dsp/bank_fftw.h"
#include "dsp/bank_filter.h"
#include "dsp/cpu_features.h"
#include "dsp/simd_dot.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace bc {

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;

constexpr int kMixTableBits = 13;
constexpr int kMixTableSize = 1 << kMixTableBits; // front mixer period, samples
constexpr std::size_t kChunk = 1 << 15;           // front end works in chunks this long

bool smooth7(long n)
{
    for (long p : {2L, 3L, 5L, 7L})
        while (n % p == 0)
            n /= p;
    return n == 1;
}

long floorMod(long long a, long long m)
{
    long long r = a % m;
    return static_cast<long>(r < 0 ? r + m : r);
}

// Leaves new elements uninitialised on resize(): the front end's sample
// buffer grows by a chunk that the mixer writes at once.
template<class T>
struct NoInitAllocator : std::allocator<T> {
    template<class U>
    struct rebind {
        using other = NoInitAllocator<U>;
    };
    NoInitAllocator() = default;
    template<class U>
    NoInitAllocator(const NoInitAllocator<U> &) noexcept
    {}
    template<class U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template<class U, class... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
using SampleVector = std::vector<float, NoInitAllocator<float>>;

struct FftwFree {
    void operator()(void *p) const { fftwf_free(p); }
};
using FftwBuf = std::unique_ptr<fftwf_complex[], FftwFree>;

FftwBuf fftwBuffer(std::size_t n)
{
    auto *p = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * std::max<std::size_t>(n, 1)));
    std::memset(p, 0, sizeof(fftwf_complex) * std::max<std::size_t>(n, 1));
    return FftwBuf(p);
}

// The front end's mixer (its filter is dsp::dotRealTaps); an AVX2/FMA twin
// is picked at run time on processors that have it.
#define BANK_MIX_BODY                                                                                                  \
    for (std::size_t i = 0; i < n; ++i) {                                                                              \
        const float xr = x[2 * i], xi = x[2 * i + 1];                                                                  \
        pr[i] = xr * mr[i] - xi * mi[i];                                                                               \
        pi[i] = xr * mi[i] + xi * mr[i];                                                                               \
    }

// (pr, pi) = x * (mr, mi), x interleaved complex.
void mixIntoDefault(const float *x, const float *mr, const float *mi, float *pr, float *pi,
                    std::size_t n){BANK_MIX_BODY}

#ifdef BC_CAN_BUILD_AVX2
BC_TARGET_AVX2 void mixIntoAvx2(const float *x, const float *mr, const float *mi, float *pr, float *pi, std::size_t n)
{
    BANK_MIX_BODY
}
#endif

using MixFn = void (*)(const float *, const float *, const float *, float *, float *, std::size_t);

} // namespace

// The same mixer straight from interleaved 16-bit samples, the 1/32768 scale
// folded into the table: a power of two, so the products round as those of
// the converted samples do.  Saves writing and re-reading a float copy of a
// wideband stream.
#define BANK_MIX16_BODY                                                                                                \
    for (std::size_t i = 0; i < n; ++i) {                                                                              \
        const float xr = static_cast<float>(x[2 * i]), xi = static_cast<float>(x[2 * i + 1]);                          \
        pr[i] = xr * mr[i] - xi * mi[i];                                                                               \
        pi[i] = xr * mi[i] + xi * mr[i];                                                                               \
    }

void bankMixInt16Generic(const int16_t *x, const float *mr, const float *mi, float *pr, float *pi, std::size_t n)
{
    BANK_MIX16_BODY
}

namespace {

#ifdef BC_CAN_BUILD_AVX2
BC_TARGET_AVX2 void mixInt16Avx2(const int16_t *x, const float *mr, const float *mi, float *pr, float *pi,
                                 std::size_t n)
{
    BANK_MIX16_BODY
}
#endif

} // namespace

BankMixInt16Fn bankMixInt16Avx2()
{
#ifdef BC_CAN_BUILD_AVX2
    return dsp::haveAvx2Fma() ? mixInt16Avx2 : nullptr;
#else
    return nullptr;
#endif
}

struct ChannelBank::Impl {
    ChannelBankConfig cfg;

    // Front end: mix by -frontShift, low-pass, keep every R-th sample.
    int R = 1;
    std::vector<float> frontTaps; // symmetric, T taps
    std::vector<float> dotTaps;   // frontTaps after zeros up to a multiple of 16
    dsp::DotRealTapsFn dotComplex = dsp::dotRealTaps();
    dsp::DotRealTaps2Fn dotComplex2 = dsp::dotRealTaps2();
    MixFn mixInto = mixIntoDefault;
    BankMixInt16Fn mixInt16 = bankMixInt16Generic;
    std::vector<float> mixRe, mixIm;     // exp(-j 2 pi mixBin k / kMixTableSize)
    std::vector<float> mix16Re, mix16Im; // the same over 32768, for 16-bit input
    double frontShiftHz = 0.0;
    std::uint64_t inCount = 0;     // wideband samples fed
    SampleVector mixedRe, mixedIm; // mixed samples from index mixedBase on
    long long mixedBase = 0;       // mixed-sample index of mixedRe[0]
    long long nextOutput = 0;      // index of the newest sample of the next front output

    // Bank: overlap-save over the front end's output at rate1.
    double rate1 = 0.0;
    int D = 1;          // decimation of the bank
    int M = 1;          // channel filter taps at rate1
    int N = 0;          // forward FFT size
    int Ns = 0;         // inverse FFT size
    int O = 0;          // overlap (samples of rate1), multiple of D
    int L = 0;          // new samples per block
    int firstValid = 0; // O / D
    FftwBuf block, spectrum, narrowIn, narrowOut;
    fftwf_plan forward = nullptr, inverse = nullptr;
    std::vector<cf> response; // Ns bins of the channel filter, index q = frequency q (mod Ns)
    int fill = 0;
    long long blockIndex = 0;

    // Time slices of the front end (setParallel).
    ParallelFor parallel;
    int slices = 1;
    std::vector<cf> sliceOut;                   // front outputs of one chunk, in order
    std::vector<SampleVector> sliceRe, sliceIm; // each slice's mixed input

    struct Chan {
        long bin = 0;     // k0 in [0, N)
        double rho = 0.0; // residual, cycles per output sample
        double lag = 0.0; // phase owed to the front end's delay, radians
    };
    std::vector<Chan> chans;

    explicit Impl(const ChannelBankConfig &c) : cfg(c)
    {
#ifdef BC_CAN_BUILD_AVX2
        if (dsp::haveAvx2Fma()) {
            mixInto = mixIntoAvx2;
            mixInt16 = mixInt16Avx2;
        }
#endif
        design();
    }

    ~Impl()
    {
        std::lock_guard<std::mutex> lock(fftwPlanLock());
        if (forward)
            fftwf_destroy_plan(forward);
        if (inverse)
            fftwf_destroy_plan(inverse);
    }

    void design()
    {
        const double fs = cfg.inputRateHz;
        double lo = 0.0, hi = 0.0;
        if (!cfg.channelHz.empty()) {
            lo = *std::min_element(cfg.channelHz.begin(), cfg.channelHz.end());
            hi = *std::max_element(cfg.channelHz.begin(), cfg.channelHz.end());
        }
        // Front end: worth it only when the stream is several times wider than the band.
        const double mid = 0.5 * (lo + hi);
        const long mixBin = std::lround(mid / fs * kMixTableSize);
        const double shift = static_cast<double>(mixBin) * fs / kMixTableSize;
        const double halfWidth = std::max(std::fabs(hi - shift), std::fabs(lo - shift)) + 2000.0;
        R = static_cast<int>(std::floor(fs / (4.0 * halfWidth)));
        if (R >= 2) {
            frontShiftHz = shift;
            const double r1 = fs / R;
            const int taps = kaiserTapCount(fs, r1 - 2.0 * halfWidth, 80.0);
            frontTaps = kaiserLowPass(taps, fs, 0.5 * r1, 80.0);
            dotTaps.assign(static_cast<std::size_t>((16 - taps % 16) % 16), 0.0f);
            dotTaps.insert(dotTaps.end(), frontTaps.begin(), frontTaps.end());
            mixRe.resize(kMixTableSize);
            mixIm.resize(kMixTableSize);
            for (int k = 0; k < kMixTableSize; ++k) {
                const double ph = -2.0 * M_PI
                                  * static_cast<double>(floorMod(static_cast<long long>(mixBin) * k, kMixTableSize))
                                  / kMixTableSize;
                mixRe[k] = static_cast<float>(std::cos(ph));
                mixIm[k] = static_cast<float>(std::sin(ph));
            }
            mix16Re.resize(kMixTableSize);
            mix16Im.resize(kMixTableSize);
            for (int k = 0; k < kMixTableSize; ++k) {
                mix16Re[k] = mixRe[k] * (1.0f / 32768.0f);
                mix16Im[k] = mixIm[k] * (1.0f / 32768.0f);
            }
        } else {
            R = 1;
        }
        rate1 = fs / R;

        // Bank decimation: a 7-smooth D giving 1000..4000 S/s, nearest the
        // wish.  From 2 x stopHz on nothing folds onto the channel that the
        // filter has not already taken stopDb down.
        const double want = std::clamp(cfg.targetOutputRateHz, 1000.0, 4000.0);
        long dLo = std::max(1L, static_cast<long>(std::ceil(rate1 / 4000.0)));
        long dHi = std::max(dLo, static_cast<long>(std::floor(rate1 / 1000.0)));
        D = static_cast<int>(dLo);
        double best = 1e300;
        for (long d = dLo; d <= dHi; ++d) {
            if (!smooth7(d))
                continue;
            const double cost = std::fabs(rate1 / d - want);
            if (cost < best) {
                best = cost;
                D = static_cast<int>(d);
            }
        }
        M = kaiserTapCount(rate1, cfg.stopHz - cfg.passHz, cfg.stopDb);
        O = ((M - 1 + D - 1) / D) * D;
        Ns = 256;
        while (O > Ns * D / 2)
            Ns *= 2;
        N = Ns * D;
        L = N - O;
        firstValid = O / D;

        // Channel filter's response on the narrow grid.
        std::vector<float> h = kaiserLowPass(M, rate1, 0.5 * (cfg.passHz + cfg.stopHz), cfg.stopDb);
        block = fftwBuffer(N);
        spectrum = fftwBuffer(N);
        narrowIn = fftwBuffer(Ns);
        narrowOut = fftwBuffer(Ns);
        {
            std::lock_guard<std::mutex> lock(fftwPlanLock());
            FftwBuf tmpIn = fftwBuffer(N), tmpOut = fftwBuffer(N);
            fftwf_plan p = fftwf_plan_dft_1d(N, tmpIn.get(), tmpOut.get(), FFTW_FORWARD, FFTW_ESTIMATE);
            for (int i = 0; i < M; ++i) {
                tmpIn[i][0] = h[i];
                tmpIn[i][1] = 0.0f;
            }
            fftwf_execute(p);
            fftwf_destroy_plan(p);
            response.resize(Ns);
            for (int q = 0; q < Ns; ++q) {
                const int f = q < Ns / 2 ? q : q - Ns;
                const int k = floorMod(f, N);
                response[q] = cf(tmpOut[k][0], tmpOut[k][1]) / static_cast<float>(N);
            }
            forward = fftwf_plan_dft_1d(N, block.get(), spectrum.get(), FFTW_FORWARD, FFTW_ESTIMATE);
            inverse = fftwf_plan_dft_1d(Ns, narrowIn.get(), narrowOut.get(), FFTW_BACKWARD, FFTW_ESTIMATE);
        }
        // Planning may scribble on the buffers.
        std::memset(block.get(), 0, sizeof(fftwf_complex) * N);

        const double rate2 = rate1 / D;
        chans.resize(cfg.channelHz.size());
        for (std::size_t c = 0; c < chans.size(); ++c) {
            const double f = cfg.channelHz[c] - frontShiftHz;
            const long k = std::lround(f * N / rate1);
            chans[c].bin = floorMod(k, N);
            chans[c].rho = (f - static_cast<double>(k) * rate1 / N) / rate2;
            // The bank mixes front-end output j as if it were wideband sample
            // j * R; it stands for (T - 1) / 2 samples earlier.
            const double frontDelay = R > 1 ? (frontTaps.size() - 1) / 2.0 : 0.0;
            chans[c].lag = 2.0 * M_PI * std::fmod(f * frontDelay / fs, 1.0);
        }
        resetState();
    }

    void resetState()
    {
        inCount = 0;
        const int t = static_cast<int>(dotTaps.size());
        mixedRe.assign(t > 0 ? t - 1 : 0, 0.0f);
        mixedIm.assign(mixedRe.size(), 0.0f);
        mixedBase = -static_cast<long long>(mixedRe.size());
        nextOutput = 0;
        std::memset(block.get(), 0, sizeof(fftwf_complex) * N);
        fill = O;
        blockIndex = 0;
    }

    // Both filters are causal and linear-phase: each delays by half its length.
    double delay() const
    {
        const double front = R > 1 ? (frontTaps.size() - 1) / 2.0 : 0.0;
        return front + R * (M - 1) / 2.0;
    }

    void push1(cf v, std::vector<std::vector<cf>> &out)
    {
        block[fill][0] = v.real();
        block[fill][1] = v.imag();
        if (++fill == N)
            runBlock(out);
    }

    void runBlock(std::vector<std::vector<cf>> &out)
    {
        fftwf_execute(forward);
        const long long s = blockIndex * L - O; // rate1 index of block[0]
        const long long m0 = blockIndex * (L / D);
        const int count = Ns - firstValid;
        const auto *X = reinterpret_cast<const cf *>(spectrum.get());
        auto *in = reinterpret_cast<cf *>(narrowIn.get());
        const auto *z = reinterpret_cast<const cf *>(narrowOut.get());
        for (std::size_t c = 0; c < chans.size(); ++c) {
            const Chan &ch = chans[c];
            for (int q = 0; q < Ns; ++q) {
                const int f = q < Ns / 2 ? q : q - Ns;
                long k = ch.bin + f;
                if (k < 0)
                    k += N;
                else if (k >= N)
                    k -= N;
                in[q] = X[k] * response[q];
            }
            fftwf_execute(inverse);
            // Bring the bin's mixing back to the stream's own time origin, then
            // remove the residual between channel and bin.
            const long ph = floorMod(static_cast<long long>(ch.bin) * (s % N), N);
            const double a0 = -2.0 * M_PI * static_cast<double>(ph) / N;
            // The residual is removed at the time the output stands for (the
            // filter's delay earlier), like the mixing before the filter.
            const double at = ch.rho * (static_cast<double>(m0) - (M - 1) / (2.0 * D));
            const double frac = at - std::floor(at);
            const double a1 = -2.0 * M_PI * frac;
            cd rot = std::polar(1.0, a0 + a1 + ch.lag);
            const cd step = std::polar(1.0, -2.0 * M_PI * ch.rho);
            std::vector<cf> &o = out[c];
            const std::size_t base = o.size();
            o.resize(base + count);
            for (int p = 0; p < count; ++p) {
                const cf v = z[firstValid + p];
                o[base + p] = cf(static_cast<float>(v.real() * rot.real() - v.imag() * rot.imag()),
                                 static_cast<float>(v.real() * rot.imag() + v.imag() * rot.real()));
                rot *= step;
            }
        }
        ++blockIndex;
        std::memmove(block.get(), block.get() + (N - O), sizeof(fftwf_complex) * O);
        fill = O;
    }

    void process(const cf *x, std::size_t n, std::vector<std::vector<cf>> &out)
    {
        if (out.size() != chans.size())
            out.resize(chans.size());
        if (R == 1) {
            for (std::size_t i = 0; i < n; ++i)
                push1(x[i], out);
            inCount += n;
            return;
        }
        frontEndAny(n, out, [&](std::size_t at, std::size_t idx, float *pr, float *pi, std::size_t run) {
            mixInto(reinterpret_cast<const float *>(x + at), mixRe.data() + idx, mixIm.data() + idx, pr, pi, run);
        });
    }

    void processInt16(const int16_t *x, std::size_t n, std::vector<std::vector<cf>> &out)
    {
        if (out.size() != chans.size())
            out.resize(chans.size());
        if (R == 1) {
            constexpr float k = 1.0f / 32768.0f;
            for (std::size_t i = 0; i < n; ++i)
                push1(cf(x[2 * i] * k, x[2 * i + 1] * k), out);
            inCount += n;
            return;
        }
        frontEndAny(n, out, [&](std::size_t at, std::size_t idx, float *pr, float *pi, std::size_t run) {
            mixInt16(x + 2 * at, mix16Re.data() + idx, mix16Im.data() + idx, pr, pi, run);
        });
    }

    // Input samples [g, g + len) of the stream, mixed, into (pr, pi): those
    // before the chunk (first = stream index of its sample 0) from the kept
    // history, the others mixed from the chunk.
    template<class Mix>
    void mixedRange(long long g, std::size_t len, long long first, float *pr, float *pi, Mix &mix) const
    {
        std::size_t i = 0;
        if (g < first) {
            const std::size_t h = static_cast<std::size_t>(std::min<long long>(first - g, static_cast<long long>(len)));
            const std::size_t from = static_cast<std::size_t>(g - mixedBase);
            std::memcpy(pr, mixedRe.data() + from, h * sizeof(float));
            std::memcpy(pi, mixedIm.data() + from, h * sizeof(float));
            i = h;
        }
        while (i < len) {
            const long long gi = g + static_cast<long long>(i);
            const std::size_t idx = static_cast<std::size_t>(gi & (kMixTableSize - 1));
            const std::size_t run = std::min(len - i, static_cast<std::size_t>(kMixTableSize) - idx);
            mix(static_cast<std::size_t>(gi - first), idx, pr + i, pi + i, run);
            i += run;
        }
    }

    // The front end over one chunk, in time slices when a parallel-for was
    // lent and the chunk is long enough to be worth cutting.
    template<class Mix>
    void frontEndAny(std::size_t n, std::vector<std::vector<cf>> &out, Mix &&mix)
    {
        const long long T = static_cast<long long>(dotTaps.size());
        const long long first = static_cast<long long>(inCount);
        const long long last = first + static_cast<long long>(n) - 1;
        const long long outputs = nextOutput <= last ? (last - nextOutput) / R + 1 : 0;
        // A slice recomputes T - 1 samples of mixing: keep slices long.
        const long long perSlice = std::max<long long>(64, 4 * T / R);
        const int useSlices = static_cast<int>(std::min<long long>(slices, outputs / perSlice));
        if (!parallel || useSlices < 2) {
            frontEnd(n, out, mix);
            return;
        }
        sliceOut.resize(static_cast<std::size_t>(outputs));
        if (sliceRe.size() < static_cast<std::size_t>(useSlices)) {
            sliceRe.resize(static_cast<std::size_t>(useSlices));
            sliceIm.resize(static_cast<std::size_t>(useSlices));
        }
        // Outputs per piece of a slice: the mixed input of a piece stays in the cache.
        const long long piece = std::max<long long>(2, static_cast<long long>(kChunk) / R);
        parallel(static_cast<std::size_t>(useSlices), [&](std::size_t p) {
            const long long k0 = outputs * static_cast<long long>(p) / useSlices;
            const long long k1 = outputs * static_cast<long long>(p + 1) / useSlices;
            SampleVector &re = sliceRe[p], &im = sliceIm[p];
            for (long long kk = k0; kk < k1; kk += piece) {
                const long long ke = std::min(k1, kk + piece);
                const long long g0 = nextOutput + kk * R - T + 1;
                const std::size_t len = static_cast<std::size_t>((ke - 1 - kk) * R + T);
                re.resize(len);
                im.resize(len);
                mixedRange(g0, len, first, re.data(), im.data(), mix);
                long long k = kk;
                for (; k + 1 < ke; k += 2) {
                    const std::size_t at = static_cast<std::size_t>((k - kk) * R);
                    float yr, yi, zr, zi;
                    dotComplex2(dotTaps.data(), re.data() + at, im.data() + at, re.data() + at + R, im.data() + at + R,
                                static_cast<int>(T), yr, yi, zr, zi);
                    sliceOut[static_cast<std::size_t>(k)] = cf(yr, yi);
                    sliceOut[static_cast<std::size_t>(k + 1)] = cf(zr, zi);
                }
                if (k < ke) {
                    const std::size_t at = static_cast<std::size_t>((k - kk) * R);
                    float yr, yi;
                    dotComplex(dotTaps.data(), re.data() + at, im.data() + at, static_cast<int>(T), yr, yi);
                    sliceOut[static_cast<std::size_t>(k)] = cf(yr, yi);
                }
            }
        });
        for (const cf &v : sliceOut)
            push1(v, out);
        // Keep the history the next chunk's first outputs need.
        nextOutput += outputs * R;
        const long long base = nextOutput - T + 1;
        const std::size_t keep = static_cast<std::size_t>(std::max<long long>(0, last + 1 - base));
        SampleVector &re = sliceRe[0], &im = sliceIm[0];
        re.resize(keep);
        im.resize(keep);
        mixedRange(last + 1 - static_cast<long long>(keep), keep, first, re.data(), im.data(), mix);
        mixedRe.assign(re.begin(), re.end());
        mixedIm.assign(im.begin(), im.end());
        mixedBase = last + 1 - static_cast<long long>(keep);
        inCount += n;
    }

    // mix(at, idx, pr, pi, run): input samples at..at+run-1 times the mixer
    // table from idx on into (pr, pi).
    template<class Mix>
    void frontEnd(std::size_t n, std::vector<std::vector<cf>> &out, Mix &&mix)
    {
        const int T = static_cast<int>(dotTaps.size());
        std::size_t at = 0;
        while (n > 0) {
            const std::size_t len = std::min(n, kChunk);
            const std::size_t old = mixedRe.size();
            mixedRe.resize(old + len);
            mixedIm.resize(old + len);
            float *pr = mixedRe.data() + old, *pi = mixedIm.data() + old;
            std::size_t idx = static_cast<std::size_t>(inCount & (kMixTableSize - 1));
            for (std::size_t i = 0; i < len;) {
                const std::size_t run = std::min(len - i, static_cast<std::size_t>(kMixTableSize) - idx);
                mix(at + i, idx, pr + i, pi + i, run);
                i += run;
                idx = (idx + run) & (kMixTableSize - 1);
            }
            inCount += len;
            const long long last = mixedBase + static_cast<long long>(mixedRe.size()) - 1;
            // Outputs in pairs: two windows under the same taps keep more
            // multiply-adds in flight (each sums as it would alone).
            while (nextOutput + R <= last) {
                const std::size_t start = static_cast<std::size_t>(nextOutput - T + 1 - mixedBase);
                float yr, yi, zr, zi;
                dotComplex2(dotTaps.data(), mixedRe.data() + start, mixedIm.data() + start, mixedRe.data() + start + R,
                            mixedIm.data() + start + R, T, yr, yi, zr, zi);
                push1(cf(yr, yi), out);
                push1(cf(zr, zi), out);
                nextOutput += 2 * R;
            }
            while (nextOutput <= last) {
                const std::size_t start = static_cast<std::size_t>(nextOutput - T + 1 - mixedBase);
                float yr, yi;
                dotComplex(dotTaps.data(), mixedRe.data() + start, mixedIm.data() + start, T, yr, yi);
                push1(cf(yr, yi), out);
                nextOutput += R;
            }
            const std::size_t keep = static_cast<std::size_t>(nextOutput - T + 1 - mixedBase);
            if (keep > 0) {
                mixedRe.erase(mixedRe.begin(),
                              mixedRe.begin() + static_cast<std::ptrdiff_t>(std::min(keep, mixedRe.size())));
                mixedIm.erase(mixedIm.begin(),
                              mixedIm.begin() + static_cast<std::ptrdiff_t>(std::min(keep, mixedIm.size())));
                mixedBase += static_cast<long long>(keep);
            }
            at += len;
            n -= len;
        }
    }
};

ChannelBank::ChannelBank(const ChannelBankConfig &config) : d(std::make_unique<Impl>(config)) {}
ChannelBank::~ChannelBank() = default;

std::size_t ChannelBank::channelCount() const { return d->chans.size(); }
double ChannelBank::outputRateHz() const { return d->rate1 / d->D; }
long ChannelBank::decimation() const { return static_cast<long>(d->R) * d->D; }
double ChannelBank::delaySamples() const { return d->delay(); }
std::size_t ChannelBank::tailSamples() const
{
    // The filters' delays and one whole block.
    return static_cast<std::size_t>(d->frontTaps.size())
           + static_cast<std::size_t>(d->R) * static_cast<std::size_t>(d->N + d->M);
}
std::uint64_t ChannelBank::outputCount() const
{
    return static_cast<std::uint64_t>(d->blockIndex) * static_cast<std::uint64_t>(d->L / d->D);
}
void ChannelBank::process(const std::complex<float> *x, std::size_t n,
                          std::vector<std::vector<std::complex<float>>> &out)
{
    d->process(x, n, out);
}
void ChannelBank::processInt16(const std::int16_t *x, std::size_t n, std::vector<std::vector<std::complex<float>>> &out)
{
    d->processInt16(x, n, out);
}
void ChannelBank::reset() { d->resetState(); }
void ChannelBank::setParallel(ParallelFor run, int slices)
{
    d->parallel = std::move(run);
    d->slices = std::max(1, slices);
}
int ChannelBank::frontDecimation() const { return d->R; }
int ChannelBank::frontTaps() const { return static_cast<int>(d->frontTaps.size()); }
int ChannelBank::fftSize() const { return d->N; }
int ChannelBank::narrowSize() const { return d->Ns; }

} // namespace bc
