// The decimators' multiply-accumulate: the portable build and the AVX2 twin
// against a plain double-precision sum, at lengths that exercise every path
// (empty, scalar tail only, 8-wide step, 16-wide loop, mixtures) and at
// unaligned starts.
#include "dsp/simd_dot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace bc::dsp;

// Each length and start is summed once in double as the reference, and then every function in the
// list is called on the same data.
TEST(SimdDot, PortableAndAvx2AgreeWithAPlainSumAtAwkwardLengths)
{
    // The fixed seed makes every run draw the same taps and samples, so a failing length and start
    // can be reproduced exactly.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // 260 floats leave room for the longest length, 255, read from start 3: the last index read is
    // 257.
    std::vector<float> taps(260), re(260), im(260);
    for (std::size_t i = 0; i < taps.size(); ++i) {
        taps[i] = u(rng);
        re[i] = u(rng);
        im[i] = u(rng);
    }
    // The list holds the portable function and whatever dotRealTaps() selects on this machine. The
    // AVX2 function is added only when dotRealTapsAvx2() returns non-null, so the test still runs
    // on a processor without AVX2.
    std::vector<DotRealTapsFn> fns = {dotRealTapsGeneric, dotRealTaps()};
    if (DotRealTapsFn avx = dotRealTapsAvx2())
        fns.push_back(avx);
    // The lengths mix the paths: 13 = 8 + 5, 24 = 16 + 8, and 255 = 15 × 16 + 8 + 7 reaches the
    // 16-wide loop, the 8-wide step and a 7-element tail.
    for (int n : {0, 1, 3, 7, 8, 13, 16, 24, 37, 204, 255}) {
        // Starts 1 and 3 move re and im off their allocation's alignment, while taps always begins
        // at index 0.
        for (int start : {0, 1, 3}) {
            // The reference is accumulated in double, so its own rounding stays far below the
            // tolerance.
            double wr = 0.0, wi = 0.0;
            for (int t = 0; t < n; ++t) {
                wr += static_cast<double>(taps[t]) * re[start + t];
                wi += static_cast<double>(taps[t]) * im[start + t];
            }
            for (std::size_t f = 0; f < fns.size(); ++f) {
                // Outputs start at 99, so a function that leaves them unwritten fails, even at n =
                // 0, where the expected sum is 0.
                float gr = 99.0f, gi = 99.0f;
                fns[f](taps.data(), re.data() + start, im.data() + start, n, gr, gi);
                // The tolerance grows with sqrt(n) to allow for float rounding along the sum: 1e-5
                // at n = 0, about 1.7e-4 at n = 255.
                const double tol = 1e-5 * (1.0 + std::sqrt(static_cast<double>(n)));
                // The version index is the position in fns: 0 is the portable build, 1 the
                // selected one, and 2 AVX2 when present.
                EXPECT_NEAR(gr, wr, tol) << "n " << n << " start " << start << " version " << f;
                EXPECT_NEAR(gi, wi, tol) << "n " << n << " start " << start << " version " << f;
            }
        }
    }
}

// The two-window version gives each window exactly what the one-window
// version of the same build gives, at the same awkward lengths and starts.
TEST(SimdDot, TwoWindowsMatchOneWindowBitForBit)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // 300 floats cover the second window at its furthest: start 3 + 21 + 255 taps ends at index
    // 278.
    std::vector<float> taps(300), re(300), im(300);
    for (std::size_t i = 0; i < taps.size(); ++i) {
        taps[i] = u(rng);
        re[i] = u(rng);
        im[i] = u(rng);
    }
    // Each pair is a one-window and a two-window function of the same build. Exact equality is
    // only required within a build, while agreement across builds is the first test's job, with a
    // tolerance.
    std::vector<std::pair<DotRealTapsFn, DotRealTaps2Fn>> pairs = {{dotRealTapsGeneric, dotRealTaps2Generic}};
    if (dotRealTapsAvx2() && dotRealTaps2Avx2())
        pairs.emplace_back(dotRealTapsAvx2(), dotRealTaps2Avx2());
    // Both AVX2 entry points must be present or absent together, otherwise the AVX2 pair would be
    // skipped without notice.
    EXPECT_EQ(dotRealTaps2Avx2() != nullptr, dotRealTapsAvx2() != nullptr);
    for (int n : {0, 1, 3, 7, 8, 13, 16, 24, 37, 204, 255}) {
        for (int start : {0, 1, 3}) {
            // For every length above 21 the windows share samples, so the two-window call must
            // read overlapping input correctly.
            const int second = start + 21; // a later, overlapping window
            for (std::size_t f = 0; f < pairs.size(); ++f) {
                // The reference outputs a and b come from one-window calls; c and d start at 99 so
                // that an unwritten output shows.
                float ar = 0, ai = 0, br = 0, bi = 0, cr = 99, ci = 99, dr = 99, di = 99;
                pairs[f].first(taps.data(), re.data() + start, im.data() + start, n, ar, ai);
                pairs[f].first(taps.data(), re.data() + second, im.data() + second, n, br, bi);
                pairs[f].second(taps.data(), re.data() + start, im.data() + start, re.data() + second,
                                im.data() + second, n, cr, ci, dr, di);
                // The float comparison is exact, with no tolerance, which is the bit-for-bit
                // claim.
                EXPECT_EQ(cr, ar) << "n " << n << " start " << start << " version " << f;
                EXPECT_EQ(ci, ai) << "n " << n << " start " << start << " version " << f;
                EXPECT_EQ(dr, br) << "n " << n << " start " << start << " version " << f;
                EXPECT_EQ(di, bi) << "n " << n << " start " << start << " version " << f;
            }
        }
    }
}
