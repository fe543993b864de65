#include "dsp/channel_demodulator.h"

#include "dsp/fractional_resampler.h"
#include "dsp/msk_demodulator.h"
#include "dsp/sincos_table.h"
#include "rtcm/word_sync.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace bc {

namespace {

// Hands the word sync's frames to the message sink with the channel's data.
class FrameToMessage : public rtcm::FrameSink {
public:
    FrameToMessage(const ChannelDemodulator &owner, MessageSink &sink) : owner_(owner), sink_(sink) {}
    void onFrame(const rtcm::Frame &f) override
    {
        DecodedMessage m;
        m.channelKHz = owner_.channelKHz();
        m.offsetHz = owner_.offsetHz();
        m.baud = owner_.baud();
        m.stationId = f.header.stationId;
        m.type = f.header.type;
        m.zcount = f.header.zcount;
        m.sequence = f.header.sequence;
        m.length = f.header.length;
        m.health = f.header.health;
        m.time = f.time;
        m.quality = f.quality;
        sink_.onMessage(m);
    }

private:
    const ChannelDemodulator &owner_;
    MessageSink &sink_;
};

} // namespace

// Channel filter ahead of the demodulator (-6 dB edge and transition
// width, Hz): passes the MSK main lobe (+-0.75 baud) at up to +-40 Hz carrier
// offset, stops before the main lobe of a neighbour 500 Hz away and, at
// 100 baud, before what would alias into the band at 4 samples per bit.
static double cutoffHz(int baud) { return baud == 200 ? 270.0 : 170.0; }
static double transitionHz(int baud) { return baud == 200 ? 160.0 : 170.0; }

struct ChannelDemodulator::Impl {
    Impl(double rate, int b, double ch, double off)
        : fsIn(std::clamp(rate, 100.0, 1e6)), baud(b == 200 ? 200 : 100), channelKHz(ch), offsetHz(off),
          fsInt(dsp::MskDemodulator::kSamplesPerBit * baud), resampler(fsIn, fsInt, cutoffHz(baud), transitionHz(baud)),
          demod(baud), sync(makeOptions(kDefaultRepairFlips)), tab(dsp::sinCosTable()),
          mixStep(dsp::cyclesToPhase(-offsetHz / fsIn))
    {}
    static rtcm::WordSyncOptions makeOptions(int flips)
    {
        rtcm::WordSyncOptions o;
        o.maxFlips = std::clamp(flips, 0, 2);
        return o;
    }

    double fsIn;
    int baud;
    double channelKHz, offsetHz;
    double fsInt;
    dsp::FractionalResampler resampler;
    dsp::MskDemodulator demod;
    rtcm::WordSync sync;
    const std::complex<float> *tab;
    uint32_t mixPhase = 0, mixStep;
    // Stream time: input sample refIndex was at refTime.
    int64_t refIndex = 0;
    double refTime = 0.0;
    double streamEnd = std::numeric_limits<double>::infinity(); // endStream(), + half a bit, input samples
    bool ended = false;                                         // the word sync was told
    SymbolTap *tap = nullptr;
    std::vector<std::complex<float>> mixed, resampled; // scratch of process()
};

ChannelDemodulator::ChannelDemodulator(double inputRateHz, int baud, double channelKHz, double offsetHz)
    : d(std::make_unique<Impl>(inputRateHz, baud, channelKHz, offsetHz))
{}
ChannelDemodulator::~ChannelDemodulator() = default;
ChannelDemodulator::ChannelDemodulator(ChannelDemodulator &&) noexcept = default;
ChannelDemodulator &ChannelDemodulator::operator=(ChannelDemodulator &&) noexcept = default;

int ChannelDemodulator::baud() const { return d->baud; }
double ChannelDemodulator::channelKHz() const { return d->channelKHz; }
double ChannelDemodulator::offsetHz() const { return d->offsetHz; }
double ChannelDemodulator::trackedCarrierHz() const { return d->demod.carrierHz(); }

void ChannelDemodulator::setSymbolTap(SymbolTap *tap) { d->tap = tap; }

void ChannelDemodulator::setSoftRepair(int maxFlipsPerWord) { d->sync.setOptions(Impl::makeOptions(maxFlipsPerWord)); }

void ChannelDemodulator::reset()
{
    d->resampler.reset();
    d->demod.reset();
    d->sync.reset();
    d->mixPhase = 0;
    d->refIndex = 0;
    d->refTime = 0.0;
    d->streamEnd = std::numeric_limits<double>::infinity();
    d->ended = false;
}

void ChannelDemodulator::endStream(double endSample)
{
    // Input positions rather than times: the given clock may jump (a feed
    // stamps each block with its whole second) but samples only go forward.
    d->streamEnd = endSample + 0.5 * d->fsIn / d->baud;
    d->ended = false;
}

void ChannelDemodulator::process(const std::complex<float> *x, std::size_t n, double t0, MessageSink &sink)
{
    if (!x || n == 0)
        return;
    Impl &s = *d;
    s.refIndex = s.resampler.inputCount();
    s.refTime = t0;
    FrameToMessage frames(*this, sink);
    const double ratio = s.resampler.ratio();
    auto onSymbol = [&](float c, double tk) {
        const double u = tk * ratio; // input sample position
        const double t = s.refTime + (u - static_cast<double>(s.refIndex)) / s.fsIn;
        if (u > s.streamEnd) {
            if (!s.ended)
                s.sync.endStream(frames);
            s.ended = true;
            return;
        }
        s.sync.push(c, t, frames);
        if (s.tap)
            s.tap->onSymbol(c, t);
    };
    // Resample the whole chunk first, then run the loops over it: the
    // resampler's outputs are independent of each other and pipeline well,
    // while the loops are one long dependent chain that would stall them.
    std::vector<std::complex<float>> &r = s.resampled;
    r.clear();
    if (s.offsetHz == 0.0) {
        s.resampler.process(x, n, r);
    } else {
        s.mixed.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            s.mixed[i] = x[i] * dsp::phasor(s.tab, s.mixPhase);
            s.mixPhase += s.mixStep;
        }
        s.resampler.process(s.mixed.data(), n, r);
    }
    for (const std::complex<float> &y : r)
        s.demod.push(y, onSymbol);
}

} // namespace bc
