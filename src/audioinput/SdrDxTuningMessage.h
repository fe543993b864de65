// The text messages SdrDx sends about its tuning, one per UDP datagram:
// fields separated by "|", each "key:value" (a further ":" ends the value).
// Keys "freq" and "highd" (any letter case) carry the tuned frequency and the
// upper edge of the audio passband in Hz.  Pure functions, any thread.
#pragma once

#include <QByteArray>
#include <QList>

namespace SdrDxTuningMessage {

struct Value {
    enum Kind { TunedFrequency, Bandwidth } kind;
    double kHz; // the field's leading number / 1000 (0 when not a number)
};

// The tuning values of one datagram, in field order; other keys are left out.
QList<Value> parse(const QByteArray &payload);

} // namespace SdrDxTuningMessage
