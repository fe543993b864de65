// The C interface of libbeaconcore: thin guards around the Engine.  Nothing
// may escape across the boundary, so every entry point catches everything
// and answers 0.
#include "beaconcore.h"

#include "core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

using bc::Engine;

namespace {
template<typename F>
int64_t guarded(F &&f) noexcept
{
    try {
        return f();
    } catch (...) {
        return 0;
    }
}
} // namespace

/* ---- Settings ---- */

int64_t set_max_zcount_error(int32_t seconds)
{
    return guarded([&] {
        Engine::instance().settings().maxZcountError.store(seconds);
        return int64_t(0);
    });
}

int64_t set_zcount_offset(int32_t seconds)
{
    return guarded([&] {
        Engine::instance().settings().zcountOffset.store(seconds);
        return int64_t(0);
    });
}

int64_t set_decodeAllMsgTypes(int32_t all)
{
    return guarded([&] {
        Engine::instance().settings().decodeAll.store(all != 0 ? 1 : 0);
        return int64_t(0);
    });
}

int64_t set_decodeSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep)
{
    return guarded([&] {
        Engine::instance().settings().setSteps(minusHz, plusHz, stepHz, searchStep);
        return int64_t(0);
    });
}

/* ---- Stations ---- */

int64_t set_station_list(void *stationTableBlock)
{
    return guarded([&] {
        Engine::instance().tally().setTable(stationTableBlock);
        return int64_t(0);
    });
}

int64_t get_timestamps_for_station(int32_t index, uint32_t *times, int32_t capacity)
{
    return guarded([&] { return Engine::instance().tally().getTimestamps(index, times, capacity); });
}

int64_t set_timestamps_for_station(int32_t index, uint32_t *times, int32_t count)
{
    return guarded([&] { return Engine::instance().tally().setTimestamps(index, times, count); });
}

int64_t get_first_timestamp_for_station(int32_t index)
{
    return guarded([&] { return Engine::instance().tally().firstTimestamp(index); });
}

int64_t get_last_timestamp_for_station(int32_t index)
{
    return guarded([&] { return Engine::instance().tally().lastTimestamp(index); });
}

int64_t get_unid_stations(void *unidBlock, int32_t maxRecords)
{
    return guarded([&] { return Engine::instance().tally().takeUnids(unidBlock, maxRecords); });
}

/* ---- I/Q band ---- */

int64_t setDemodObjects(int32_t halfKHz, double centreHz, double rateHz)
{
    return guarded([&] {
        Engine::instance().setBand(halfKHz > 0, centreHz, rateHz);
        return int64_t(0);
    });
}

int64_t ready_for_more_data(void)
{
    return guarded([] { return int64_t(Engine::instance().iq().ready() ? 1 : 0); });
}

int64_t feed_new_data_16_bits(int32_t frames, void *block, uint32_t unixSecond)
{
    return guarded([&] {
        Engine::instance().feedIq(16, frames, block, unixSecond);
        return int64_t(0);
    });
}

int64_t feed_new_data_24_bits(int32_t frames, void *block, uint32_t unixSecond)
{
    return guarded([&] {
        Engine::instance().feedIq(24, frames, block, unixSecond);
        return int64_t(0);
    });
}

int64_t feed_new_data_32_bits(int32_t frames, void *block, uint32_t unixSecond)
{
    return guarded([&] {
        Engine::instance().feedIq(32, frames, block, unixSecond);
        return int64_t(0);
    });
}

int64_t stop_demod_tasks(void)
{
    return guarded([] {
        Engine &e = Engine::instance();
        e.sdrplay().stopStreaming(); // a live SDRplay stream ends with the demodulation
        e.iq().stop();
        e.tally().forgetRecent();
        return int64_t(0);
    });
}

/* ---- Audio ---- */

int64_t clear_audio_demods(void)
{
    return guarded([] {
        Engine::instance().audio().clearChannels();
        return int64_t(0);
    });
}

int64_t set_up_audio_demod(int32_t baud, double tunedKHz, double channelKHz)
{
    return guarded([&] {
        Engine::instance().audio().addChannel(baud, tunedKHz, channelKHz);
        return int64_t(0);
    });
}

int64_t ready_for_more_data_audio_tasks(void)
{
    return guarded([] { return int64_t(Engine::instance().audio().ready() ? 1 : 0); });
}

int64_t process_audio_demod(int32_t samples, int16_t *block, int64_t unixSecond)
{
    return guarded([&] {
        Engine::instance().audio().feed(samples, block, unixSecond);
        return int64_t(0);
    });
}

// The end of an audio file's stream: what was handed over is decoded and
// the channels' tails flushed, unless the sound input still captures into
// the same decoder (then only what was handed over is waited for).
int64_t finish_audio_demod_tasks(void)
{
    return guarded([] {
        Engine &e = Engine::instance();
        if (e.sound().capturing())
            e.audio().waitForFed();
        else
            e.audio().drain();
        return int64_t(0);
    });
}

/* ---- Network receiver ---- */

int64_t start_dgps_udp_listening(int32_t port)
{
    return guarded([&] { return Engine::instance().startUdp(port); });
}

int64_t stop_dgps_udp_listening(void)
{
    return guarded([] {
        Engine::instance().udp().stop();
        return int64_t(0);
    });
}

int64_t set_udp_sender_address(const char *address)
{
    return guarded([&] { return int64_t(Engine::instance().udp().setSender(address) ? 0 : 1); });
}

int64_t set_udp_decoding(int32_t on)
{
    return guarded([&] {
        Engine::instance().setUdpDecoding(on != 0);
        return int64_t(0);
    });
}

int64_t get_udp_ignored_seconds(void)
{
    return guarded([] { return Engine::instance().udpIgnoredSeconds(); });
}

// Peak |I| or |Q| of the newest I/Q fed, in 16-bit units.
int64_t readMaxVal(void)
{
    return guarded([] { return Engine::instance().spectrum().maxValue(); });
}

// The newest I/Q fed as 1024 display rows; the same rows until more arrives.
int64_t get_dgps_spectrum(void *spectrumBlock)
{
    return guarded([&] {
        if (!spectrumBlock)
            return int64_t(0);
        uint32_t rows[bc::kSpectrumBins];
        Engine::instance().spectrum().render(rows);
        std::memcpy(spectrumBlock, rows, sizeof rows);
        return int64_t(0);
    });
}

/* ---- SDRplay ---- */

namespace {
// A text into one of the caller's 1024-byte blocks, cut to fit, NUL-terminated.
void putText(char *block, const std::string &text)
{
    if (!block)
        return;
    const std::size_t n = std::min<std::size_t>(text.size(), BEACONCORE_TEXT_BLOCK_BYTES - 1);
    std::memcpy(block, text.data(), n);
    block[n] = '\0';
}
} // namespace

int64_t GetSdrPlayDevice(char *infoBlock, char *nameBlock)
{
    return guarded([&] {
        std::string info, name;
        if (!Engine::instance().sdrplay().describe(info, name)) {
            info.clear(); // no device: both texts empty
            name.clear();
        }
        putText(infoBlock, info);
        putText(nameBlock, name);
        return int64_t(0);
    });
}

// 1: select the device for use; 0: stop its stream and release it.
int64_t start_dgps_sdrplay_listening(int32_t enable)
{
    return guarded([&] {
        bc::SdrPlayDevice &device = Engine::instance().sdrplay();
        if (enable != 0)
            return device.open();
        device.close();
        return int64_t(0);
    });
}

// Streams into the band plan of the last setDemodObjects until stop_demod_tasks.
int64_t start_sdrplay_receive(int64_t)
{
    return guarded([] { return Engine::instance().startSdrPlay(); });
}

int64_t SdrPlayReInit(int64_t mode, int64_t lna, int64_t gainReduction)
{
    return guarded([&] { return Engine::instance().sdrplay().reinit(mode, lna, gainReduction); });
}

int64_t SdrPlaySetAgc(int64_t agc, int64_t setPoint, int64_t lna)
{
    return guarded([&] { return Engine::instance().sdrplay().setAgc(agc, setPoint, lna); });
}

int64_t SdrPlay_get_gRdB(void)
{
    return guarded([] { return Engine::instance().sdrplay().gainReductionDb(); });
}

int64_t SdrPlay_get_lnaGRdB(void)
{
    return guarded([] { return Engine::instance().sdrplay().lnaGainReductionDb(); });
}

/* ---- Live sound input ---- */

int64_t BuildSoundDeviceList(void)
{
    return guarded([] { return Engine::instance().sound().buildDeviceList(); });
}

int64_t GetSoundDeviceInfo(int64_t index, void *infoBlock, char *nameBlock)
{
    return guarded([&] {
        Engine::instance().sound().deviceInfo(index, infoBlock, nameBlock);
        return int64_t(0);
    });
}

int64_t CreateDgpsBackgroundThread(void)
{
    return guarded([] {
        Engine::instance().sound().createThread();
        return int64_t(0);
    });
}

int64_t StartSoundInput(int64_t inputPosition)
{
    return guarded([&] { return Engine::instance().sound().start(inputPosition); });
}

int64_t sound_input_start_nowait(int64_t inputPosition, int64_t closeWaitMs)
{
    return guarded([&] {
        const int64_t day = 24 * 3600 * 1000;
        return Engine::instance().sound().startWhenClosed(
            inputPosition, std::chrono::milliseconds(std::clamp<int64_t>(closeWaitMs, 0, day)));
    });
}

int64_t sound_input_start_status(void)
{
    return guarded([] { return Engine::instance().sound().startStatus(); });
}

int64_t StopSoundInput(void)
{
    return guarded([] { return Engine::instance().sound().stop(); });
}

int64_t GetCurrentInputVolume(void)
{
    return guarded([] { return Engine::instance().sound().volume(); });
}

// While capturing: whole seconds of captured audio not yet decoded (a second
// or more means the decoder falls behind).  Otherwise above 0 while audio
// handed to the library still waits to be decoded, or a capture that ended
// (by itself, say) is not yet decoded to its end: 0 then means that what it
// captured has been counted.
int64_t check_not_done_processing_audio(void)
{
    return guarded([] {
        Engine &e = Engine::instance();
        if (e.sound().capturing())
            return e.sound().backlogSeconds();
        return int64_t(e.sound().endedCaptureUndecoded() || !e.audio().idle() ? 1 : 0);
    });
}

int64_t sound_input_lost(void)
{
    return guarded([] { return int64_t(Engine::instance().sound().lost() ? 1 : 0); });
}

int64_t sound_input_status_text(int64_t status, char *textBlock)
{
    return guarded([&] {
        putText(textBlock, Engine::instance().sound().statusText(status));
        return int64_t(0);
    });
}

// Ends the sound input and nothing else: the network input, the SDRplay
// stream and the I/Q decoding of whatever else runs go on untouched.  What
// the capture handed over is still decoded before this returns.
int64_t QuitDgpsStuff(void)
{
    return guarded([] {
        Engine &e = Engine::instance();
        e.sound().quit();
        e.audio().drain();
        return int64_t(0);
    });
}

// The sound input's step plan; the I/Q decoders keep set_decodeSteps's.
int64_t set_sound_input_decodeSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep)
{
    return guarded([&] {
        Engine::instance().settings().setSoundSteps(minusHz, plusHz, stepHz, searchStep);
        return int64_t(0);
    });
}

/* ---- Overload of the I/Q queue ---- */

int64_t get_dropped_seconds(void)
{
    return guarded([] {
        // Durations are sums of frames / rate and carry rounding: a hair over
        // a whole second is that second, anything more is one more.
        const double seconds = Engine::instance().iq().droppedSeconds();
        return seconds > 0.0 ? int64_t(std::ceil(seconds - 1e-6)) : int64_t(0);
    });
}
