#include "rtcm/word_sync.h"

#include <algorithm>
#include <cmath>

namespace bc::rtcm {

namespace {
constexpr std::size_t kMaxCandidates = 16;
constexpr double kMeanAlpha = 1.0 / 256.0;
} // namespace

WordSync::WordSync(const WordSyncOptions &opt) : opt_(opt), sym_(kRing), time_(kRing)
{
    cands_.reserve(kMaxCandidates);
}

void WordSync::reset()
{
    std::fill(sym_.begin(), sym_.end(), 0.0f);
    count_ = 0;
    hist_ = 0;
    meanAbs_ = 0.0;
    cands_.clear();
    std::fill(std::begin(spanStart_), std::end(spanStart_), 0);
    std::fill(std::begin(spanEnd_), std::end(spanEnd_), 0);
    spanNext_ = 0;
}

unsigned WordSync::hardSym(uint64_t s, const std::vector<uint64_t> &flips) const
{
    unsigned b = sym_[s & (kRing - 1)] < 0.0f ? 1u : 0u;
    for (uint64_t f : flips)
        if (f == s)
            b ^= 1u;
    return b;
}

uint32_t WordSync::wordAt(uint64_t b, const std::vector<uint64_t> &flips) const
{
    // Symbols b-2 .. b+30, earliest in the highest position.
    uint64_t S = 0;
    for (uint64_t s = b - 2; s <= b + 30; ++s)
        S = (S << 1) | hardSym(s, flips);
    uint64_t T = S ^ (S >> 1);
    return static_cast<uint32_t>(T & 0xFFFFFFFFu);
}

bool WordSync::checkWithRepair(uint64_t b, std::vector<uint64_t> &flips, bool isFirst, bool repair, uint32_t *data24,
                               int *repairs) const
{
    auto test = [&](const std::vector<uint64_t> &f) {
        uint32_t w = wordAt(b, f);
        uint32_t d = 0;
        if (!checkWord(w & 0x3FFFFFFF, (w >> 31) & 1, (w >> 30) & 1, &d))
            return false;
        if (isFirst && !hasPreamble(d))
            return false;
        *data24 = d;
        return true;
    };
    if (test(flips))
        return true;
    if (!repair || opt_.maxFlips <= 0)
        return false;

    // Least reliable symbols that a flip may touch: b+1..b+30 (each flips two
    // bits of this word, b+30 also the next word's first bit).
    const float limit = static_cast<float>(opt_.weakFraction * meanAbs_);
    const int L = std::clamp(opt_.chaseSymbols, 1, 8);
    uint64_t pick[8];
    float mag[8];
    int n = 0;
    for (uint64_t s = b + 1; s <= b + 30; ++s) {
        float m = std::fabs(sym_[s & (kRing - 1)]);
        if (m >= limit)
            continue;
        bool already = false;
        for (uint64_t f : flips)
            already |= (f == s);
        if (already)
            continue;
        if (n < L) {
            pick[n] = s;
            mag[n] = m;
            ++n;
        } else {
            int worst = 0;
            for (int i = 1; i < n; ++i)
                if (mag[i] > mag[worst])
                    worst = i;
            if (m < mag[worst]) {
                pick[worst] = s;
                mag[worst] = m;
            }
        }
    }
    // Patterns in order of total magnitude: singles, then pairs.
    struct Pattern {
        int a, b;
        float cost;
    };
    Pattern pats[8 + 28];
    int np = 0;
    for (int i = 0; i < n; ++i)
        pats[np++] = {i, -1, mag[i]};
    if (opt_.maxFlips >= 2)
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                pats[np++] = {i, j, mag[i] + mag[j]};
    std::sort(pats, pats + np, [](const Pattern &x, const Pattern &y) { return x.cost < y.cost; });
    std::vector<uint64_t> trial;
    for (int p = 0; p < np; ++p) {
        trial = flips;
        trial.push_back(pick[pats[p].a]);
        if (pats[p].b >= 0)
            trial.push_back(pick[pats[p].b]);
        if (test(trial)) {
            *repairs += static_cast<int>(trial.size() - flips.size());
            flips.swap(trial);
            return true;
        }
    }
    return false;
}

double WordSync::symbolSnr(const Candidate &c)
{
    // Symbols beyond four times the median are left out: a burst of static
    // that leaves a frame decodable (a symbol or two, right by chance) would
    // otherwise swamp the variance of a strong frame.
    const uint64_t n = static_cast<uint64_t>(c.wordsTotal) * kWordBits + 1;
    scratch_.clear();
    for (uint64_t s = c.start; s < c.start + n; ++s)
        scratch_.push_back(std::fabs(sym_[s & (kRing - 1)]));
    const auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
    std::nth_element(scratch_.begin(), mid, scratch_.end());
    const double limit = 4.0 * static_cast<double>(*mid);
    double s1 = 0.0, s2 = 0.0;
    int used = 0;
    for (float v : scratch_) {
        if (v > limit)
            continue;
        s1 += v;
        s2 += static_cast<double>(v) * v;
        ++used;
    }
    const double m = s1 / std::max(1, used);
    const double var = std::max(1e-12, s2 / std::max(1, used) - m * m);
    return m * m / var;
}

void WordSync::complete(Candidate &c)
{
    // The symbols of a real frame stand apart from zero by several times
    // their spread even where the bits barely decode; those of noise whose
    // bits happen to pass parity do not (|c| of noise is about half-normal,
    // mean squared over variance 1.75).
    const double snr = symbolSnr(c);
    if (snr < opt_.minSymbolSnr) {
        c.dead = true;
        return;
    }
    c.frame.quality = static_cast<float>(snr / (snr + 10.0));
    c.complete = true;
}

void WordSync::finish(Candidate &c, FrameSink &sink)
{
    c.frame.words = c.wordsTotal;
    sink.onFrame(c.frame);
}

bool WordSync::covered(std::size_t i) const
{
    const uint64_t at = cands_[i].start;
    for (std::size_t j = 0; j < cands_.size(); ++j) {
        const Candidate &o = cands_[j];
        if (j == i || o.dead || o.start >= at)
            continue;
        // Before its second header word the older one's length is unknown.
        if (o.wordsDone < 2 || o.end() > at)
            return true;
    }
    return false;
}

void WordSync::settle(FrameSink &sink)
{
    cands_.erase(std::remove_if(cands_.begin(), cands_.end(), [](const Candidate &c) { return c.dead; }), cands_.end());
    for (std::size_t i = 0; i < cands_.size();) {
        if (!cands_[i].complete || covered(i)) {
            ++i;
            continue;
        }
        finish(cands_[i], sink);
        // What started inside a frame received whole was a pattern of its bits.
        const uint64_t from = cands_[i].start, to = cands_[i].end();
        spanStart_[spanNext_] = from;
        spanEnd_[spanNext_] = to;
        spanNext_ = (spanNext_ + 1) % kSpans;
        cands_.erase(std::remove_if(cands_.begin(), cands_.end(),
                                    [&](const Candidate &c) { return c.start >= from && c.start < to; }),
                     cands_.end());
        i = 0; // a release may uncover others
    }
}

void WordSync::endStream(FrameSink &sink)
{
    for (Candidate &c : cands_)
        if (!c.complete)
            c.dead = true;
    settle(sink);
}

void WordSync::push(float c, double time, FrameSink &sink)
{
    const uint64_t s = count_++;
    sym_[s & (kRing - 1)] = c;
    time_[s & (kRing - 1)] = time;
    hist_ = (hist_ << 1) | (c < 0.0f ? 1u : 0u);
    meanAbs_ += kMeanAlpha * (std::fabs(c) - meanAbs_);
    if (s == 0)
        meanAbs_ = std::fabs(c);

    // Candidates whose next word has just become complete.
    bool changed = false;
    for (Candidate &cd : cands_) {
        if (cd.complete || cd.dead)
            continue;
        const uint64_t b = cd.start + static_cast<uint64_t>(cd.wordsDone) * kWordBits;
        if (s != b + kWordBits)
            continue;
        changed = true;
        uint32_t d = 0;
        if (cd.wordsDone == cd.wordsTotal) {
            // Frame without data after a repaired header: the next frame's
            // first word confirms it.
            int unused = 0;
            if (checkWithRepair(b, cd.flips, false, false, &d, &unused)) {
                cd.confirmHeader = false;
                complete(cd);
            } else {
                cd.dead = true;
            }
            continue;
        }
        const bool isHeader = cd.wordsDone < 2;
        const bool mayRepair = isHeader ? opt_.repairHeader : !(cd.confirmHeader && cd.wordsDone == 2);
        bool ok = checkWithRepair(b, cd.flips, false, mayRepair, &d, &cd.frame.repairs);
        if (ok) {
            cd.frame.data[cd.wordsDone] = d;
            if (cd.wordsDone == 1) {
                decodeHeader2(d, cd.frame.header);
                if (cd.frame.header.zcount >= 6000)
                    ok = false;
                cd.wordsTotal = 2 + cd.frame.header.length;
                // A repaired header of a frame with two or more data words is
                // confirmed by all of them passing; with fewer, the header
                // would be most of the frame's evidence, so the word after it
                // must pass as received.
                cd.confirmHeader = cd.frame.repairs > 0 && cd.frame.header.length < kConfirmedByData;
            } else if (cd.wordsDone == 2) {
                cd.confirmHeader = false;
            }
        }
        if (!ok) {
            cd.dead = true;
            continue;
        }
        ++cd.wordsDone;
        if (cd.wordsDone == cd.wordsTotal && !cd.confirmHeader)
            complete(cd);
    }
    if (changed)
        settle(sink);

    // Search: a first header word ending at bit s-1 starts at bit b = s-30;
    // its D29*/D30* need symbols from b-2.
    if (s < 32)
        return;
    const uint64_t b = s - kWordBits;
    const uint64_t S = hist_ & ((uint64_t(1) << 33) - 1);
    const uint64_t T = S ^ (S >> 1);
    const uint32_t d30s = static_cast<uint32_t>((T >> 30) & 1);
    uint32_t pre = static_cast<uint32_t>((T >> 22) & 0xFF);
    if (d30s)
        pre ^= 0xFF;
    if (pre != kPreamble)
        return;
    for (std::size_t k = 0; k < kSpans; ++k)
        if (b > spanStart_[k] && b < spanEnd_[k])
            return;
    Candidate cd;
    cd.start = b;
    uint32_t d = 0;
    if (!checkWithRepair(b, cd.flips, true, opt_.repairHeader, &d, &cd.frame.repairs))
        return;
    cd.frame.data[0] = d;
    decodeHeader1(d, cd.frame.header);
    cd.frame.time = time_[b & (kRing - 1)];
    cd.wordsDone = 1;
    if (cands_.size() < kMaxCandidates)
        cands_.push_back(std::move(cd));
}

} // namespace bc::rtcm
