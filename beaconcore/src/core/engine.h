// Engine: the library's one instance of everything behind the C interface:
// settings, the tally of decoded messages, the I/Q and audio pipelines and
// the live inputs.
//
// Created on first use and never destroyed (worker threads and the
// application's table pointer must outlive every static destructor).  The C
// functions call it from the application's threads; the pipelines run their
// own feeder threads.
#pragma once

#include "core/settings.h"
#include "core/tally.h"
#include "input/udp_listener.h"
#include "pipeline/audio_pipeline.h"
#include "pipeline/iq_pipeline.h"

namespace bc {

class Engine {
public:
    static Engine &instance();

    Settings &settings() { return m_settings; }
    Tally &tally() { return m_tally; }
    IqPipeline &iq() { return m_iq; }
    AudioPipeline &audio() { return m_audio; }
    UdpListener &udp() { return m_udp; }

private:
    Engine();

    Settings m_settings;
    Tally m_tally;
    IqPipeline m_iq;
    AudioPipeline m_audio;
    UdpListener m_udp;
};

} // namespace bc
