// Decoders that decode nothing: the library's bookkeeping and flow control
// work end to end before the signal path is in place.
#include "pipeline/audio_decoder.h"
#include "pipeline/wideband_decoder.h"

namespace bc {

namespace {
class NullWidebandDecoder : public WidebandDecoder {
public:
    void configure(const BandRequest &, const StepPlan &) override {}
    void process(const std::complex<float> *, std::size_t, double) override {}
    void flush() override {}
};

class NullAudioDecoder : public AudioDecoder {
public:
    void clearChannels() override {}
    void addChannel(int, double, double) override {}
    void process(const int16_t *, std::size_t, double) override {}
    void flush() override {}
};
} // namespace

std::unique_ptr<WidebandDecoder> makeWidebandDecoder(MessageSink &) { return std::make_unique<NullWidebandDecoder>(); }

std::unique_ptr<AudioDecoder> makeAudioDecoder(MessageSink &) { return std::make_unique<NullAudioDecoder>(); }

} // namespace bc
