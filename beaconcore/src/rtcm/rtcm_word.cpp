/*
 * Computes and checks the six parity bits of a 30-bit word from a table giving, per parity bit,
 * the data bits and the previous-word bit that feed it. parity() produces them D25 first;
 * encodeWord() and checkWord() apply and undo the D30* inversion of the data around it.
 */
#include "rtcm/rtcm_word.h"

namespace bc::rtcm {
namespace {

// Data bits (1-based, d1 first) that enter each parity bit, and which of the
// previous word's bits (29 or 30) is folded in.
struct ParityRow {
    unsigned prevBit;
    unsigned char bits[16];
};
constexpr ParityRow kRows[6] = {
    {29, {1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 17, 18, 20, 23}},
    {30, {2, 3, 4, 6, 7, 11, 12, 13, 14, 15, 18, 19, 21, 24}},
    {29, {1, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 19, 20, 22}},
    {30, {2, 4, 5, 6, 8, 9, 13, 14, 15, 16, 17, 20, 21, 23}},
    {30, {1, 3, 5, 6, 7, 9, 10, 14, 15, 16, 17, 18, 21, 22, 24}},
    {29, {3, 5, 6, 8, 9, 10, 11, 13, 15, 19, 22, 23, 24}},
};

// Data bit dn goes to bit 24-n, so d1 lands in bit 23; zero entries pad short rows and are
// skipped.
constexpr uint32_t rowMask(const ParityRow &r)
{
    uint32_t m = 0;
    for (unsigned char b : r.bits)
        if (b)
            m |= 1u << (24 - b);
    return m;
}
constexpr uint32_t kMasks[6] = {rowMask(kRows[0]), rowMask(kRows[1]), rowMask(kRows[2]),
                                rowMask(kRows[3]), rowMask(kRows[4]), rowMask(kRows[5])};

inline unsigned popParity(uint32_t v) { return static_cast<unsigned>(__builtin_parity(v)); }

} // namespace

uint32_t parity(uint32_t data24, unsigned d29s, unsigned d30s)
{
    uint32_t p = 0;
    for (int i = 0; i < 6; ++i) {
        unsigned prev = kRows[i].prevBit == 29 ? d29s : d30s;
        // Each parity bit XORs its masked data bits with the chosen previous bit; shifting left
        // leaves the first row in bit 5.
        p = (p << 1) | ((popParity(data24 & kMasks[i]) ^ prev) & 1u);
    }
    return p;
}

uint32_t encodeWord(uint32_t data24, unsigned d29s, unsigned d30s)
{
    data24 &= 0xFFFFFF;
    // Parity is taken over the data before inversion, here and in checkWord after undoing it.
    uint32_t sent = d30s ? (~data24 & 0xFFFFFF) : data24;
    return (sent << 6) | parity(data24, d29s & 1, d30s & 1);
}

bool checkWord(uint32_t word30, unsigned d29s, unsigned d30s, uint32_t *data24)
{
    uint32_t d = (word30 >> 6) & 0xFFFFFF;
    if (d30s & 1)
        d ^= 0xFFFFFF;
    if (parity(d, d29s & 1, d30s & 1) != (word30 & 0x3F))
        return false;
    if (data24)
        *data24 = d;
    return true;
}

} // namespace bc::rtcm
