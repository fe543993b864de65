/*
 * Converts between the audio-file settings and the dialog's four text fields. open splits the
 * stored start into the minute and second of its hour. accept rebuilds the start from the current
 * local hour plus the typed minute and second.
 */
#include "recording/AudioFileSettingsForm.h"

#include "model/AudioFileSettingsClass.h"
#include "model/TextNumber.h"

#include <cmath>

namespace AudioFileSettingsForm {

namespace {
// floor(a / b) and the matching non-negative remainder, for any sign of a.
int64_t floorMod(int64_t a, int64_t b)
{
    // C++ % keeps the sign of a, so -30 % 60 is -30, which becomes 30 here; b must be positive.
    const int64_t r = a % b;
    return r < 0 ? r + b : r;
}
} // namespace

QString numberText(double value) { return QString::number(value, 'g', 15); }

Fields open(const AudioFileSettingsClass &settings)
{
    Fields f;
    f.bandwidth = numberText(settings.bandwidth);
    f.frequency = numberText(settings.tunedFreq);
    const double start = settings.startTimesecs;
    // A NaN or infinite start shows as minute 0, second 0.
    const int64_t whole = std::isfinite(start) ? static_cast<int64_t>(std::floor(start)) : 0;
    f.minute = QString::number(floorMod(whole, 3600) / 60);
    f.second = QString::number(floorMod(whole, 60));
    return f;
}

void accept(const Fields &fields, double nowLocalSecs1904, AudioFileSettingsClass &settings)
{
    const int64_t now = static_cast<int64_t>(std::floor(nowLocalSecs1904));
    // Example: now 7385 gives hourStart 7200, and minute 5 with second 30 then stores 7530.
    const int64_t hourStart = now - floorMod(now, 3600);
    // Typed texts: a decimal comma reads like the point ("2,5" kHz is 2.5).
    const double minute = double(TextNumber::typedInteger(fields.minute));
    const double second = double(TextNumber::typedInteger(fields.second));
    settings.startTimesecs = double(hourStart) + minute * 60.0 + second;
    settings.bandwidth = TextNumber::typedDouble(fields.bandwidth);
    settings.tunedFreq = TextNumber::typedDouble(fields.frequency);
}

} // namespace AudioFileSettingsForm
