// BandDecoder with a recording stand-in demodulator: the channel plan, every
// channel's stream identical to the bank's own output whatever the feed
// sizes and worker count, times continuous and following the given clock,
// flush delivering everything and starting afresh.
#include "dsp/channel_bank.h"
#include "pipeline/band_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

using namespace bc;
using cf = std::complex<float>;

namespace {

// Log of one demodulator: all samples received, for each process call the number of samples
// received before it together with its t0, and the reset count.
struct Record {
    std::vector<cf> samples;
    std::vector<std::pair<std::size_t, double>> calls; // (sample offset, t0)
    int resets = 0;
};

// Keeps what it is given; one "message" per second of samples received.
class RecordingKernel : public ChannelKernel {
public:
    RecordingKernel(Record &r, double rate, int baud, double kHz, double off)
        : m_r(r), m_rate(rate), m_baud(baud), m_kHz(kHz), m_off(off)
    {}
    // Each call is logged before its samples are appended, so calls[k].first is the stream offset
    // of that call's first sample; a message goes to the sink each time the running count m_seen
    // reaches a multiple of the rate, stamped t0 plus the sample's index within this call over the
    // rate.
    void process(const cf *x, std::size_t n, double t0, MessageSink &sink) override
    {
        m_r.calls.push_back({m_r.samples.size(), t0});
        for (std::size_t i = 0; i < n; ++i) {
            m_r.samples.push_back(x[i]);
            // The rate is truncated to whole samples: a rate of 2500.7 emits a message every 2500
            // samples.
            if (++m_seen % static_cast<std::size_t>(m_rate) == 0) {
                DecodedMessage msg;
                msg.channelKHz = m_kHz;
                msg.baud = m_baud;
                msg.offsetHz = m_off;
                msg.time = t0 + i / m_rate;
                sink.onMessage(msg);
            }
        }
    }
    // Zeroing m_seen restarts the one-per-second message count.
    void reset() override
    {
        ++m_r.resets;
        m_seen = 0;
    }

private:
    Record &m_r;
    double m_rate;
    int m_baud;
    double m_kHz, m_off;
    std::size_t m_seen = 0;
};

struct CountingSink : MessageSink {
    std::mutex m;
    std::vector<DecodedMessage> msgs;
    void onMessage(const DecodedMessage &msg) override
    {
        std::lock_guard<std::mutex> lock(m);
        msgs.push_back(msg);
    }
};

// records is a std::map, whose elements keep their addresses as more are inserted, so each kernel
// may hold a Record& while other channels are added; the factory takes m around records and rate2,
// and rate2 ends as the last channel rate handed out.
struct Harness {
    CountingSink sink;
    std::map<std::tuple<double, int, int>, Record> records;
    std::mutex m;
    std::unique_ptr<BandDecoder> dec;
    double rate2 = 0;

    explicit Harness(int workers)
    {
        dec = std::make_unique<BandDecoder>(
            sink,
            [this](double rate, int baud, double kHz, double off) -> std::unique_ptr<ChannelKernel> {
                std::lock_guard<std::mutex> lock(m);
                rate2 = rate;
                Record &r = records[{kHz, baud, static_cast<int>(off)}];
                return std::make_unique<RecordingKernel>(r, rate, baud, kHz, off);
            },
            workers);
    }
};

// Two tones at fixed absolute frequencies, 290.020 kHz at 0.2 and 310.460 kHz at 0.1, shifted to
// baseband by centre (with centre 300000: -9980 Hz and +10460 Hz), plus Gaussian noise of
// deviation 0.01 per part; the fixed seed makes every call return the same samples.
std::vector<cf> noiseAndTones(double rate, std::size_t n, double centre)
{
    std::vector<cf> x(n);
    std::mt19937 rng(3);
    std::normal_distribution<float> g(0.0f, 0.01f);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        const double a = 2 * M_PI * (290000.0 - centre + 20) * t, b = 2 * M_PI * (310500.0 - centre - 40) * t;
        x[i] = cf(static_cast<float>(0.2 * std::cos(a) + 0.1 * std::cos(b)) + g(rng),
                  static_cast<float>(0.2 * std::sin(a) + 0.1 * std::sin(b)) + g(rng));
    }
    return x;
}

} // namespace

// Whole kHz over 283..325 gives 43 channels and half kHz gives 85; at 305 kHz with 12 kS/s the
// band spans 299..311 kHz and 1 kHz is left at each edge, giving 300..310.
TEST(BandPlan, ChannelsInsideTheBand)
{
    const struct {
        bool half;
        double centre, rate;
        std::size_t count;
        double first, last;
    } table[] = {
        {false, 300000, 250000, 43, 283.0, 325.0},
        {true, 300000, 250000, 85, 283.0, 325.0},
        {false, 305000, 12000, 11, 300.0, 310.0}, // 299..311 kHz, 1 kHz room each side
        {true, 305000, 12000, 21, 300.0, 310.0},
        {false, 100000, 48000, 0, 0, 0}, // below the beacon band
        {false, 300000, 0, 0, 0, 0},
        {false, 300000, -5, 0, 0, 0},
    };
    for (const auto &row : table) {
        BandRequest b;
        b.halfKHz = row.half;
        b.centreHz = row.centre;
        b.rateHz = row.rate;
        const auto ch = planChannels(b);
        EXPECT_EQ(ch.size(), row.count) << row.centre << " " << row.rate;
        if (!ch.empty()) {
            EXPECT_DOUBLE_EQ(ch.front(), row.first);
            EXPECT_DOUBLE_EQ(ch.back(), row.last);
        }
    }
}

TEST(BandDecoder, ChannelStreamsMatchTheBankAtAnyFeedAndPoolSize)
{
    const double rate = 250000.0, centre = 300000.0;
    const std::size_t n = static_cast<std::size_t>(rate * 2.3);
    const std::vector<cf> x = noiseAndTones(rate, n, centre);
    const double start = 1700000000.0;

    // Reference: the bank alone, with the tail the runner adds on flush.
    BandRequest band{true, centre, rate};
    StepPlan steps;
    steps.offsetsHz = {-10, 0, 10};
    ChannelBankConfig cfg;
    cfg.inputRateHz = rate;
    // The reference bank is given every planned channel as an offset from the centre, e.g. 283 kHz
    // becomes -17000 Hz.
    cfg.targetOutputRateHz = kBandChannelRateWishHz;
    for (double k : planChannels(band))
        cfg.channelHz.push_back(k * 1000 - centre);
    ChannelBank bank(cfg);
    std::vector<std::vector<cf>> ref;
    bank.process(x.data(), x.size(), ref);
    // Feeding tailSamples() zeros drains the bank's filters, so the reference holds everything
    // they delay.
    std::vector<cf> zeros(bank.tailSamples());
    bank.process(zeros.data(), zeros.size(), ref);

    // Feed sizes from a whole second down to 7 samples, with 1 to 8 workers, must leave every
    // stream unchanged.
    for (const auto &[workers, feed] : {std::pair<int, std::size_t>{1, 250000}, {3, 62720}, {8, 977}, {2, 7}}) {
        SCOPED_TRACE(testing::Message() << workers << " workers, feeds of " << feed);
        Harness h(workers);
        h.dec->configure(band, steps);
        ASSERT_EQ(h.dec->channelCount(), 85u);
        // 85 channels × 2 bauds × 3 offsets = 510 demodulators.
        ASSERT_EQ(h.dec->demodulatorCount(), 85u * 2 * 3);
        for (std::size_t at = 0; at < n; at += feed)
            h.dec->process(x.data() + at, std::min(feed, n - at), start + at / rate);
        h.dec->flush();
        ASSERT_EQ(h.records.size(), 85u * 2 * 3);
        // c indexes the reference by channel alone: all six demodulators of a channel are compared
        // with the same stream.
        std::size_t c = 0;
        for (double k : planChannels(band)) {
            for (int baud : {100, 200}) {
                for (int off : {-10, 0, 10}) {
                    const Record &r = h.records[{k, baud, off}];
                    // (FFTW may pick another algorithm for the runner's plan:
                    // equal up to rounding.)
                    ASSERT_EQ(r.samples.size(), ref[c].size()) << k << " kHz";
                    for (std::size_t i = 0; i < ref[c].size(); ++i)
                        ASSERT_LT(std::abs(r.samples[i] - ref[c][i]), 1e-5f) << k << " kHz, sample " << i;
                    // Times run on with the stream: t0 of every call follows the first.
                    const double t0 = r.calls.front().second;
                    // The first t0 lies the bank's delay before the given start, with that delay
                    // counted in input samples at 250 kS/s.
                    EXPECT_NEAR(t0, start - bank.delaySamples() / rate, 1e-6);
                    for (const auto &[at, t] : r.calls)
                        EXPECT_NEAR(t, t0 + at / h.rate2, 1e-6);
                    EXPECT_EQ(r.resets, 1);
                }
            }
            ++c;
        }
        // Each demodulator resets once and sends one message per whole second of its stream, taken
        // here from the first channel's length.
        const std::size_t perDemod = ref[0].size() / static_cast<std::size_t>(h.rate2);
        EXPECT_EQ(h.sink.msgs.size(), perDemod * 85u * 6);
    }
}

TEST(BandDecoder, FollowsAJumpInTheGivenClock)
{
    const double rate = 250000.0, centre = 300000.0;
    const std::vector<cf> x = noiseAndTones(rate, 250000, centre);
    Harness h(2);
    h.dec->configure({false, centre, rate}, StepPlan{});
    h.dec->process(x.data(), x.size(), 1000.0);
    h.dec->process(x.data(), x.size(), 1001.0);
    h.dec->process(x.data(), x.size(), 1005.0); // three seconds lost upstream
    h.dec->process(x.data(), x.size(), 1006.0);
    h.dec->flush();
    const Record &r = h.records[{300.0, 100, 0}];
    bool sawJump = false;
    for (const auto &[at, t] : r.calls) {
        // running is where the time would be had the clock not jumped; the 0.5 s threshold only
        // catches the 3 s jump, which must then match to within 1 ms.
        const double running = r.calls.front().second + at / h.rate2;
        if (std::fabs(t - running) > 0.5) {
            EXPECT_NEAR(t - running, 3.0, 1e-3);
            sawJump = true;
        }
    }
    EXPECT_TRUE(sawJump);
}

TEST(BandDecoder, ReconfigureAndUnconfigured)
{
    const double rate = 250000.0;
    const std::vector<cf> x = noiseAndTones(rate, 50000, 300000.0);
    Harness h(4);
    h.dec->process(x.data(), x.size(), 0.0); // before any plan: ignored
    h.dec->flush();
    // With no plan the factory was never called.
    EXPECT_TRUE(h.records.empty());
    h.dec->configure({false, 300000.0, rate}, StepPlan{});
    h.dec->process(x.data(), x.size(), 0.0);
    h.dec->configure({false, 305000.0, 12000.0}, StepPlan{}); // mid-stream: old state dropped
    // These are the same 11 channels as the 12 kS/s row of the BandPlan table.
    EXPECT_EQ(h.dec->channelCount(), 11u);
    h.dec->process(x.data(), x.size(), 0.0);
    h.dec->flush();
    // A zero rate plans no channels; process and flush then run with no channels.
    h.dec->configure({false, 0.0, 0.0}, StepPlan{});
    EXPECT_EQ(h.dec->channelCount(), 0u);
    h.dec->process(x.data(), x.size(), 0.0);
    h.dec->flush();
}
