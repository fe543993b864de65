// DefaultPorts: the port each network peer of the program is looked for on
// until the user types another.  Written once here; the settings' defaults,
// the windows' first field texts and the tests all read them.  Constants
// only; any thread.
#pragma once

namespace DefaultPorts {

// TCP control port of a network receiver (the SDR window's receiver and the
// receiver behind the SdrDx relay); the relay also takes the receiver's UDP
// I/Q datagrams on it.
constexpr int kReceiver = 50000;
// The port on which the relay serves SdrDx as if it were the receiver; every
// I/Q datagram is re-sent to it.
constexpr int kSdrDxSdr = 50001;
// SdrDx's IPC port (TCP, on this machine), asked for the centre frequency
// and sample rate.
constexpr int kSdrDxIpc = 58085;
// UDP port on this machine on which SdrDx sends its tuning during sound
// input.
constexpr int kSdrDxTuning = 58083;

} // namespace DefaultPorts
