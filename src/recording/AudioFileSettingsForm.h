// AudioFileSettingsForm: what the audio-file settings dialog shows and
// stores.  Opening fills the four fields from the audio-file settings (the
// minute and second of the stored start, the tuned frequency and bandwidth in
// kHz); OK turns the typed texts into a start time (today's local date and
// the present local hour with the typed minute and second, counted in local
// wall-clock seconds since 1904) and the two frequencies.  Numbers are read
// as the rest of the program reads typed fields: the leading number, 0 when
// none, a decimal comma taken like the point (minute and second then cut
// toward zero).  A minute or second outside 0..59 carries into the hour and
// beyond.
//
// Plain functions so tests drive the dialog without a screen; the widget
// (AudioFileSettingsWindow) only moves texts in and out.  UI thread.
#pragma once

#include <QString>

class AudioFileSettingsClass;

namespace AudioFileSettingsForm {

struct Fields {
    QString minute;
    QString second;
    QString frequency; // kHz
    QString bandwidth; // kHz
};

// The fields as the dialog opens with `settings`.
Fields open(const AudioFileSettingsClass &settings);

// OK pressed at `nowLocalSecs1904` (the local wall clock as seconds since
// 1904): stores start, tuned frequency and bandwidth in `settings`.
void accept(const Fields &fields, double nowLocalSecs1904, AudioFileSettingsClass &settings);

// A number in the general text form: no fixed decimals ("300", "289.5").
QString numberText(double value);

} // namespace AudioFileSettingsForm
