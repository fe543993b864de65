/*
 * Designs Kaiser-windowed sinc low-pass filters. The tap count comes from the transition width and
 * attenuation, the window shape from the attenuation, and the taps are normalised to unit sum.
 */
#include "dsp/bank_filter.h"

#include <algorithm>
#include <cmath>

namespace bc {

namespace {

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    // Sums the power series of I0, stopping once a term adds less than 1e-12 of the sum or after
    // 59 terms.
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-12 * sum)
            break;
    }
    return sum;
}

double kaiserBeta(double a)
{
    if (a > 50.0)
        return 0.1102 * (a - 8.7);
    if (a >= 21.0)
        return 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
    // Below 21 dB, beta is 0, which gives a rectangular window.
    return 0.0;
}

} // namespace

int kaiserTapCount(double rateHz, double transitionHz, double attenuationDb)
{
    const double dw = 2.0 * M_PI * transitionHz / rateHz;
    // Example: at 48 kHz with a 2.4 kHz transition and 80 dB, dw is 0.314 and 72.05 / 0.718 rounds
    // up to 101; adding 1 gives 102, and | 1 makes it 103.
    int n = static_cast<int>(std::ceil((attenuationDb - 7.95) / (2.285 * dw))) + 1;
    if (n < 3)
        n = 3;
    return n | 1;
}

std::vector<float> kaiserLowPass(int taps, double rateHz, double cutoffHz, double attenuationDb)
{
    if (taps < 1)
        taps = 1;
    std::vector<double> h(taps);
    const double beta = kaiserBeta(attenuationDb);
    const double i0b = besselI0(beta);
    const double fc = cutoffHz / rateHz; // cycles per sample
    const double mid = (taps - 1) / 2.0;
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        const double t = i - mid;
        // The centre tap takes the sinc's limit 2 fc; with one tap, mid is 0 and the window is 1.
        const double sinc = t == 0.0 ? 2.0 * fc : std::sin(2.0 * M_PI * fc * t) / (M_PI * t);
        const double r = mid > 0 ? t / mid : 0.0;
        const double w = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0b;
        h[i] = sinc * w;
        sum += h[i];
    }
    std::vector<float> out(taps);
    for (int i = 0; i < taps; ++i)
        out[i] = static_cast<float>(h[i] / sum);
    return out;
}

} // namespace bc
