/*
 * Decodes mono 16-bit audio on a set of audio channels. addChannel records each (baud, channel,
 * audio frequency) setup and marks the layout dirty, and the next process() rebuilds one
 * ChannelBank over the distinct audio frequencies plus one demodulator per setup. Each block is
 * scaled to complex floats and pushed through the bank, and every demodulator gets its bank
 * channel's output stamped with a time derived from the block's t0. flush() ends the stream
 * through the bank's tail, then resets demodulators and bank so the next block starts a fresh
 * clock.
 */
#include "pipeline/audio_channel_decoder.h"

#include "dsp/channel_bank.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bc {

namespace {
constexpr double kHighestAudioHz = 21000.0;
}

struct AudioChannelDecoder::Impl {
    MessageSink &sink;
    ChannelKernelFactory factory;

    struct Setup {
        int baud;
        double channelKHz;
        double audioHz;
    };
    // Kept in order of addition; addChannel rejects exact repeats before they get here.
    std::vector<Setup> setups;
    // Starts true so the first process() builds the bank.
    bool dirty = true;

    std::unique_ptr<ChannelBank> bank;
    std::vector<double> bankHz;                                                 // distinct audio frequencies
    std::vector<std::pair<std::size_t, std::unique_ptr<ChannelKernel>>> demods; // (bank channel, demod)
    // Indexed by bank channel: run() hands out[c] to every demodulator on channel c.
    std::vector<std::vector<std::complex<float>>> out;
    std::vector<std::complex<float>> buf;
    // Input samples since the last restart; the anchors below tie this count to Unix time.
    double inCount = 0.0;
    double anchorIndex = 0.0, anchorTime = 0.0;
    bool started = false;

    Impl(MessageSink &s, ChannelKernelFactory f) : sink(s), factory(std::move(f)) {}

    // With no setups the bank stays null and process() drops all audio. A factory that returns
    // null for a setup leaves that setup without a demodulator, so demodulatorCount() can be below
    // the number of setups.
    void build()
    {
        dirty = false;
        bank.reset();
        demods.clear();
        bankHz.clear();
        for (const Setup &s : setups)
            if (std::find(bankHz.begin(), bankHz.end(), s.audioHz) == bankHz.end())
                bankHz.push_back(s.audioHz);
        if (bankHz.empty())
            return;
        ChannelBankConfig cfg;
        cfg.inputRateHz = kRateHz;
        cfg.channelHz = bankHz;
        bank = std::make_unique<ChannelBank>(cfg);
        for (const Setup &s : setups) {
            // Always found, since bankHz was collected from these same setups.
            const std::size_t c =
                static_cast<std::size_t>(std::find(bankHz.begin(), bankHz.end(), s.audioHz) - bankHz.begin());
            if (auto k = factory(bank->outputRateHz(), s.baud, s.channelKHz, 0.0))
                demods.emplace_back(c, std::move(k));
        }
        restart();
    }

    void restart()
    {
        inCount = 0.0;
        started = false;
        if (bank)
            bank->reset();
    }

    void run(const std::complex<float> *x, std::size_t n)
    {
        for (auto &v : out)
            v.clear();
        const double firstOut = static_cast<double>(bank->outputCount());
        bank->process(x, n, out);
        // Nothing comes out until the bank has gathered enough input, for example a block shorter
        // than one decimation step.
        if (out.empty() || out[0].empty())
            return;
        // Input sample index of this call's first output: with firstOut 100, decimation 16 and
        // delay 64 it is 1536, so t0 is anchorTime + (1536 - anchorIndex) / 44100.
        const double index = firstOut * bank->decimation() - bank->delaySamples();
        const double t0 = anchorTime + (index - anchorIndex) / kRateHz;
        for (auto &[c, k] : demods)
            k->process(out[c].data(), out[c].size(), t0, sink);
    }

    void process(const int16_t *samples, std::size_t n, double t0)
    {
        if (dirty)
            build();
        if (!bank || n == 0 || samples == nullptr)
            return;
        // The clock of the first block carries on through the flush tail.
        anchorIndex = inCount;
        anchorTime = t0;
        started = true;
        buf.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            buf[i] = std::complex<float>(samples[i] * (1.0f / 32768.0f), 0.0f);
        inCount += static_cast<double>(n);
        run(buf.data(), n);
    }

    void flush()
    {
        if (bank && started) {
            // The channel sample where the last input sample comes out.
            const double end = (inCount + bank->delaySamples()) / static_cast<double>(bank->decimation());
            // The end is in channel samples: inCount 44100, delay 64 and decimation 16 give 2760.
            for (auto &dk : demods)
                dk.second->endStream(end);
            // Zeros push the last real input out of the bank; the anchors from the last process()
            // keep the tail's times continuous.
            buf.assign(bank->tailSamples(), std::complex<float>());
            run(buf.data(), buf.size());
        }
        // Demodulators reset even when nothing was started, so a flush always leaves a clean
        // state.
        for (auto &dk : demods)
            dk.second->reset();
        restart();
    }
};

std::unique_ptr<AudioDecoder> makeAudioDecoder(MessageSink &sink)
{
    return std::make_unique<AudioChannelDecoder>(sink, makeDemodulatorKernel);
}

AudioChannelDecoder::AudioChannelDecoder(MessageSink &sink, ChannelKernelFactory factory)
    : d(std::make_unique<Impl>(sink, std::move(factory)))
{}

AudioChannelDecoder::~AudioChannelDecoder() = default;

void AudioChannelDecoder::clearChannels()
{
    d->setups.clear();
    d->dirty = true;
}

void AudioChannelDecoder::addChannel(int baud, double tunedKHz, double channelKHz)
{
    if (!std::isfinite(tunedKHz) || !std::isfinite(channelKHz) || (baud != 100 && baud != 200))
        return;
    // Rounded to millihertz so equal inputs compare equal below: tuned 10100 kHz and channel
    // 10101.5 kHz give 1500 Hz.
    const double audioHz = std::round((channelKHz - tunedKHz) * 1000.0 * 1000.0) / 1000.0;
    // Channels below the tuned frequency or above 21 kHz of audio are dropped.
    if (audioHz < 0.0 || audioHz > kHighestAudioHz)
        return;
    for (const auto &s : d->setups)
        if (s.baud == baud && s.channelKHz == channelKHz && s.audioHz == audioHz)
            return;
    d->setups.push_back({baud, channelKHz, audioHz});
    d->dirty = true;
}

void AudioChannelDecoder::process(const int16_t *samples, std::size_t n, double t0) { d->process(samples, n, t0); }

void AudioChannelDecoder::flush() { d->flush(); }

std::size_t AudioChannelDecoder::demodulatorCount() const { return d->demods.size(); }

double AudioChannelDecoder::channelRateHz() const { return d->bank ? d->bank->outputRateHz() : 0.0; }

} // namespace bc
