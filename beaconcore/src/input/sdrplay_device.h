// SdrPlayDevice: everything the library asks of an SDRplay receiver, so that
// the C functions of beaconcore.h stay the same whichever backend answers
// them.  The vendor's API is not on every machine: where it is missing the
// library uses a simulated device (sdrplay_simulated.h); a real backend
// implements this interface and replaces it in makeSdrPlayDevice().
//
// Gains follow the vendor's terms: gain reduction gRdB in dB (20..59) and an
// LNA state whose reduction (lnaGRdB, dB) depends on the state.  Result codes
// of the control calls: kOk, or kOutOfRange / kNotOpen with nothing changed.
//
// Owned by the Engine.  Control calls come from the application's thread; a
// started stream runs on the device's own thread and is the only caller of
// the sink.  stopStreaming() returns after the last sink call.
#pragma once

#include "beaconcore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bc {

class SdrPlayDevice {
public:
    // The results named in beaconcore.h.
    static constexpr int64_t kOk = BEACONCORE_SDRPLAY_DONE;
    static constexpr int64_t kNotOpen = BEACONCORE_SDRPLAY_NOT_SELECTED;
    static constexpr int64_t kOutOfRange = BEACONCORE_SDRPLAY_OUT_OF_RANGE;

    // frames of interleaved 16-bit I/Q; unixSecond: UTC second of frame 0.
    using Sink = std::function<void(const int16_t *frames, int32_t frameCount, uint32_t unixSecond)>;

    virtual ~SdrPlayDevice() = default;

    // The first device: a line of details and its name.  False: no device.
    virtual bool describe(std::string &info, std::string &name) const = 0;
    // Selects the device for use; kOk or kNotOpen when there is none.
    virtual int64_t open() = 0;
    // Ends any stream and releases the device.  Harmless when not open.
    virtual void close() = 0;
    // Tunes to centreHz, samples at rateHz and hands the samples to the sink
    // in whole seconds of the clock until stopStreaming().  A running stream
    // is replaced.  kNotOpen before open(); kOutOfRange for an unusable plan.
    virtual int64_t startStreaming(double centreHz, double rateHz, bool halfKHz, Sink sink) = 0;
    virtual void stopStreaming() = 0;
    virtual bool streaming() const = 0;

    // Manual gain: AGC off, gain-reduction mode, LNA state and gRdB.
    virtual int64_t reinit(int64_t mode, int64_t lnaState, int64_t gainReductionDb) = 0;
    // AGC on (agc != 0) towards setPointDbfs (-72..0), or off; LNA state.
    virtual int64_t setAgc(int64_t agc, int64_t setPointDbfs, int64_t lnaState) = 0;
    virtual int64_t gainReductionDb() const = 0;
    virtual int64_t lnaGainReductionDb() const = 0;
};

// A station the simulated device puts on the air.
struct SimulatedStation {
    double kHz = 0.0;
    int baud = 100;
    int stationId = 0; // 10-bit header ID
};

// What a simulated device may know of the world: the application's station
// table (it chooses the stations to transmit from it), and GPS - UTC in
// seconds for their Z-counts.  Called from startStreaming() on the
// application's thread.
struct SimulatedSky {
    std::function<const StationTableBlock *()> table;
    std::function<int()> gpsUtcOffsetS;
};

// The backend of this build: the simulated device ("SDRplay (simulated)").
std::unique_ptr<SdrPlayDevice> makeSdrPlayDevice(SimulatedSky sky);

} // namespace bc
