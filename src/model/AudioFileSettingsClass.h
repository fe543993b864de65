// AudioFileSettingsClass: the settings of one audio recording or sound input:
// when it started, where the receiver was tuned and how wide its audio is.
// The settings hold the one instance (PreferencesRecord::audioFileSettings);
// tunedFreq, bandwidth and deviceNumber persist in the preferences file, the
// start time is entered per recording.  Plain data, UI thread.
#pragma once

#include <QtGlobal>

class AudioFileSettingsClass {
public:
    // Seconds from 1904-01-01 00:00:00 to 1970-01-01 00:00:00.

    // The present local date and time as seconds since 1904 (the wall clock
    // read as if it were UTC, the way the program's dates count).
    static double nowLocalSecondsSince1904();

    double startTimesecs = 0.0; // start of the recording, local seconds since 1904
    double tunedFreq = 0.0;     // kHz the receiver is tuned to (USB)
    double bandwidth = 0.0;     // audio bandwidth, kHz
    qint64 deviceNumber = 0;    // row of the chosen sound input
};
