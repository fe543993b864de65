// WavReader: a plain RIFF/WAVE reader for I/Q recordings the application's
// recording readers do not recognise (PCM 16/24/32-bit or float32, two
// channels).  Used by beacon-decode only; one thread.
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

struct WavInfo {
    int64_t rate = 0; // frames per second
    int bits = 0;     // 16, 24 or 32
    bool isFloat = false;
    int channels = 0;
    int64_t dataStart = 0; // byte offset of the first frame
    int64_t dataBytes = 0;
};

// Reads the header of path; false with a reason in error when it is not a
// usable WAVE file.
bool readWavHeader(QFile &file, WavInfo &info, QString &error);
