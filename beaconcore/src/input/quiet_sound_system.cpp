#include "input/quiet_sound_system.h"

#include "input/jack_thread_start.h"

#include <cstdarg>
#include <mutex>

// ALSA's error.h declares snd_lib_error_set_local outside its C linkage block.
extern "C" {
#include <alsa/asoundlib.h>
}

namespace bc {

namespace {

void quietAlsa(const char *, int, const char *, int, const char *, va_list) {}
void quietJack(const char *) {}

// JACK's library keeps one error and one information function for the
// process, printing to stderr by default.
void quietJackOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using SetFunction = void (*)(void (*)(const char *));
        for (const char *name : {"jack_set_error_function", "jack_set_info_function"})
            if (auto set = reinterpret_cast<SetFunction>(loadedJackFunction(name)))
                set(&quietJack);
    });
}

} // namespace

QuietSoundSystem::QuietSoundSystem() : m_previous(reinterpret_cast<AnyFunction>(snd_lib_error_set_local(&quietAlsa)))
{
    quietJackOnce();
}

QuietSoundSystem::~QuietSoundSystem()
{
    snd_lib_error_set_local(reinterpret_cast<snd_local_error_handler_t>(m_previous));
}

} // namespace bc
