// alsaCardKey(): what a sound device opened through ALSA really holds, as a
// key that is equal for every name of it.  PortAudio lists one card under
// several names (its hardware row "HDA Intel PCH: ALC892 Analog (hw:0,0)",
// and "sysdefault", "default", or a user's plug over it); a close still
// running on one of them holds the card for all.
//
// The key follows the PCM's definition in the ALSA configuration, as ALSA
// expands it for an open (arguments and functions evaluated, nothing opened):
// through every plugin's slave ("slave.pcm", "slave", an asym's
// "capture.pcm"), inline or named, to a "hw" PCM: "hw:C,D" (card index when
// ALSA knows the card, else its id as written; device 0 when none is given).
// A chain that ends elsewhere (a sound server's plugin, a file plugin over
// "null") is keyed by the last named PCM on it that is not "null":
// "pcm:<name>".  A name the configuration does not define is "pcm:<name>".
//
// Pure lookups on the configuration given; any thread (the caller keeps the
// configuration alive).
#pragma once

#include <string>

typedef struct _snd_config snd_config_t;

namespace bc {

// portAudioName: the device name as PortAudio's ALSA host API lists it (its
// hardware rows end in "(hw:C,D)").
std::string alsaCardKey(snd_config_t *config, const std::string &portAudioName);

// The same on ALSA's global configuration (read and kept referenced for the
// call); "pcm:<name>" when it cannot be read.
std::string alsaCardKey(const std::string &portAudioName);

} // namespace bc
