// QuietSoundSystem: while one lives, the ALSA library prints nothing on its
// thread, and from the first one on the JACK library (when PortAudio brought
// it in) prints nothing at all.
//
// PortAudio's listing opens every PCM of the ALSA configuration and asks every
// host API for its devices: a surround PCM the card lacks, a machine with no
// card, no JACK server running are what it finds out, not failures, yet both
// libraries print each of them to stderr (dozens of lines at every listing).
// Nothing here reaches the program's user through them; PortAudio reports
// what fails by its codes.  A failed open keeps its own ALSA words
// (sound_input.cpp).
//
// Made on the stack around the calls that probe; any thread.
#pragma once

namespace bc {

class QuietSoundSystem {
public:
    QuietSoundSystem();
    ~QuietSoundSystem();
    QuietSoundSystem(const QuietSoundSystem &) = delete;
    QuietSoundSystem &operator=(const QuietSoundSystem &) = delete;

private:
    using AnyFunction = void (*)();
    AnyFunction m_previous; // the thread's ALSA handler before this one
};

} // namespace bc
