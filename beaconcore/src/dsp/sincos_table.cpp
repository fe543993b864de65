#include "dsp/sincos_table.h"

#include <cmath>
#include <vector>

namespace bc::dsp {

const std::complex<float> *sinCosTable()
{
    static const std::vector<std::complex<float>> table = [] {
        const int n = 1 << kSinCosBits;
        std::vector<std::complex<float>> t(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            double a = 2.0 * M_PI * i / n;
            t[static_cast<std::size_t>(i)] = {static_cast<float>(std::cos(a)),
                                              static_cast<float>(std::sin(a))};
        }
        return t;
    }();
    return table.data();
}

} // namespace bc::dsp
