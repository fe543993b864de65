// The words the SDR Interface's watchdog label shows while the watchdog is armed and no run
// exists, as the user reads them: the next check starts the run, and how to end logging.
// Tests compare the label with these words, never with the function that makes them.
#pragma once

inline constexpr const char *kNextCheckWords = "Next check starts the run. To end logging, untick Watchdog.";
