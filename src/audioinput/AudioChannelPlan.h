// The channel plan of live sound-input decoding: which beacon channels fall
// inside the audio passband of a receiver tuned in USB, and how a frequency
// in kHz is written in the window's fields and rows.  Pure functions, any
// thread.
#pragma once

#include <QList>
#include <QString>

namespace AudioChannelPlan {

// Channels G = 283, 283 + step, ... <= 325 kHz with tunedKHz < G < tunedKHz
// + bandwidthKHz (both strict), ascending.  stepKHz is 0.5 or 1.
QList<double> channels(double tunedKHz, double bandwidthKHz, double stepKHz);

// Decimal text without trailing zeros, independent of the locale: 284,
// 284.5, 7100, 0.
QString kHzText(double kHz);

} // namespace AudioChannelPlan
