// Engine: the library's one instance of everything behind the C interface:
// settings, the tally of decoded messages, the I/Q and audio pipelines, the
// live inputs (network UDP, SDRplay) and the spectrum monitor that shows the
// newest I/Q fed.
//
// Created on first use and never destroyed (worker threads and the
// application's table pointer must outlive every static destructor).  The C
// functions call it from the application's threads; the pipelines run their
// own feeder threads.
#pragma once

#include "core/settings.h"
#include "core/tally.h"
#include "input/sdrplay_device.h"
#include "input/sound_input.h"
#include "input/udp_listener.h"
#include "pipeline/audio_pipeline.h"
#include "pipeline/iq_pipeline.h"
#include "pipeline/sample_convert.h"
#include "pipeline/spectrum.h"

#include <complex>
#include <memory>
#include <mutex>
#include <atomic>
#include <vector>

namespace bc {

class Engine {
public:
    static Engine &instance();

    Settings &settings() { return m_settings; }
    Tally &tally() { return m_tally; }
    IqPipeline &iq() { return m_iq; }
    AudioPipeline &audio() { return m_audio; }
    UdpListener &udp() { return m_udp; }
    SoundInput &sound() { return m_sound; }
    SpectrumMonitor &spectrum() { return m_spectrum; }
    SdrPlayDevice &sdrplay() { return *m_sdrplay; }

    // Starts the SDRplay stream on the current band plan, into the same
    // pipeline as every other input; a device result code.
    int64_t startSdrPlay();

    // Starts the network input on `port` with its decoding off; a UdpListener result.
    int64_t startUdp(int32_t port);
    // Whether the network input's seconds reach the I/Q decoder (else dropped and counted).
    // Off returns only once no second that passed the gate can still reach the decoder:
    // the gate is checked and the second fed under one lock.
    void setUdpDecoding(bool on)
    {
        std::lock_guard<std::mutex> lock(m_udpGateMutex);
        m_udpDecodes = on;
    }
    int64_t udpIgnoredSeconds() const { return m_udpIgnoredSeconds.load(); }

    // New band plan for the I/Q pipeline, the spectrum and the network input.
    void setBand(bool halfKHz, double centreHz, double rateHz);
    // An I/Q block for the decoder (copied); its newest frames also go to the
    // spectrum monitor.  Any thread: the application's feeds and the network
    // input's receive thread.
    void feedIq(int bits, int32_t frames, const void *block, uint32_t unixSecond);

private:
    Engine();
    void showInSpectrum(int bits, int32_t frames, const void *block);

    Settings m_settings;
    Tally m_tally;
    IqPipeline m_iq;
    AudioPipeline m_audio;
    SpectrumMonitor m_spectrum;

    std::mutex m_liveMutex;  // guards the members below, down to m_liveSamples
    double m_liveRate = 0.0; // 0: no valid plan, nothing shown
    double m_liveCentre = 0.0;
    bool m_liveHalfKHz = false;
    RecordingFormat m_liveFormat;
    std::vector<std::complex<float>> m_liveSamples;

    // Set by the caller that holds the I/Q decoder for the network input; read by its
    // thread, which feeds a second only while holding the lock (the feed only queues).
    std::mutex m_udpGateMutex;
    bool m_udpDecodes = false;
    std::atomic<int64_t> m_udpIgnoredSeconds{0};
    UdpListener m_udp;                        // its thread feeds the members above
    SoundInput m_sound;                       // its background thread feeds the audio pipeline
    std::unique_ptr<SdrPlayDevice> m_sdrplay; // last: its stream thread feeds the members above
};

} // namespace bc
