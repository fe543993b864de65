// PreferencesCodec: the "MerivaneDGPS Prefs" file layout, both ways.
//
// Layout: 100 zero Int32, two reserved texts, then the settings in the order
// of PreferencesRecord, the ignore list and the hide keys as counted lists,
// a reserved Int32 before the hide keys, and a trailer of 10000 zero Int32.
// Numbers are big-endian; a whole number is kept as its low 32 bits (Int32
// or UInt32 per field); a Boolean is one byte; a text is one length byte and
// that many UTF-8 bytes.  There is no signature or version.
//
// read() never fails: a field that lies past the end of the data (a file cut
// short, or empty) takes its default from setDefaults(), a list there is
// empty, and a list count is bounded by the bytes left, so a damaged file
// costs neither time nor memory.  Fields present as zeros (the trailer of an
// older, shorter layout) read as 0.  read() applies the clamps of
// stored values; setDefaults() is what a run without a file starts with.
// Plain functions on plain data, any thread.
#pragma once

#include "model/PreferencesRecord.h"

#include <QByteArray>

class PreferencesCodec {
public:
    static constexpr int HeaderInt32s = 100;
    static constexpr int TrailerInt32s = 10000;
    static constexpr int MaxTextBytes = 255;

    // The settings a run starts with when there is no file; nothing else
    // is touched (and no clamp applied).
    static void setDefaults(PreferencesRecord &record);
    // Reads every persisted setting from data into record, then the clamps.
    static void read(const QByteArray &data, PreferencesRecord &record);
    // The whole file for record.
    static QByteArray write(const PreferencesRecord &record);

    // A text as stored: UTF-8, cut to at most 255 bytes at a character boundary.
    static QByteArray storedText(const QString &text);
};
