#include "dsp/sincos_table.h"

#include <cmath>

namespace bc::dsp {

const std::complex<float> *sinCosTable()
{
    // Built once and never destroyed: the decoder's worker threads live until
    // the process ends and may still read it during static destruction.
    static const std::complex<float> *const table = [] {
        const int n = 1 << kSinCosBits;
        auto *t = new std::complex<float>[static_cast<std::size_t>(n)];
        for (int i = 0; i < n; ++i) {
            double a = 2.0 * M_PI * i / n;
            t[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        }
        return t;
    }();
    return table;
}

} // namespace bc::dsp
