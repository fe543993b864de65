#include "core/engine.h"

namespace bc {

Engine::Engine()
    : m_tally(m_settings),
      m_iq(m_tally, [](MessageSink &sink) { return makeWidebandDecoder(sink); }),
      m_audio(m_tally, [](MessageSink &sink) { return makeAudioDecoder(sink); })
{
}

Engine &Engine::instance()
{
    static Engine *engine = new Engine; // deliberately never destroyed
    return *engine;
}

} // namespace bc
