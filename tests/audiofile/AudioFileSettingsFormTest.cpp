// What the audio-file settings dialog shows when it opens and stores on OK.
#include "recording/AudioFileSettingsForm.h"
#include "CommaLocale.h"
#include "model/AudioFileSettingsClass.h"

#include <gtest/gtest.h>

namespace {

// 2024-03-01 14:52:17 on the local clock, as seconds since 1904.
constexpr double kNow = 3792146400.0 + 52 * 60 + 17;
// The start of the hour that holds kNow. The expected start times below are this value plus the
// typed minute and second.
constexpr double kHour = 3792146400.0; // 14:00:00

TEST(AudioFileSettingsForm, OpensWithTheStoredValues)
{
    AudioFileSettingsClass s;
    s.startTimesecs = 3792132425.0; // 2024-03-01 10:07:05
    s.tunedFreq = 289.5;
    s.bandwidth = 3;
    // open splits the stored start into the minute and second within its hour and shows them
    // without leading zeros, so 10:07:05 gives 7 and 5.
    const AudioFileSettingsForm::Fields f = AudioFileSettingsForm::open(s);
    EXPECT_EQ(f.minute, QStringLiteral("7"));
    EXPECT_EQ(f.second, QStringLiteral("5"));
    EXPECT_EQ(f.frequency, QStringLiteral("289.5"));
    EXPECT_EQ(f.bandwidth, QStringLiteral("3"));
    // numberText keeps 15 significant digits, so a float widened to double shows its binary error
    // instead of 287.3.
    EXPECT_EQ(AudioFileSettingsForm::numberText(double(float(287.3))), QStringLiteral("287.299987792969"));
}

TEST(AudioFileSettingsForm, OkStoresTodaysHourWithTheTypedMinuteAndSecond)
{
    struct Case {
        const char *minute, *second, *freq, *bw;
        double start, tuned, bandwidth;
    } cases[] = {
        {"12", "30", "300", "4", 3792147150.0, 300, 4},
        {"12.9", "0", "289.5", "2.5kHz", kHour + 12 * 60, 289.5, 2.5},
        {"", "", "", "", kHour, 0, 0},
        {"abc", " 5", "x", "-3", kHour, 0, -3},                // no leading number gives 0
        {"75", "-10", "-1", "0", kHour + 75 * 60 - 10, -1, 0}, // carried past the hour
    };
    // accept keeps the hour of kNow and adds minute*60+second, so 12 and 30 give 3792146400+750 =
    // 3792147150. Each field is read by its leading number: "12.9" drops its fraction to 12,
    // trailing text such as "kHz" is ignored, and text with no leading number, including a leading
    // space, gives 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minute);
        AudioFileSettingsClass s;
        // deviceNumber is set beforehand to show that accept leaves fields outside the dialog
        // untouched.
        s.deviceNumber = 4;
        AudioFileSettingsForm::accept({QString::fromLatin1(c.minute), QString::fromLatin1(c.second),
                                       QString::fromLatin1(c.freq), QString::fromLatin1(c.bw)},
                                      kNow, s);
        // Values out of range are not clamped: minute 75 and second -10 give kHour + 4490.
        EXPECT_EQ(s.startTimesecs, c.start);
        EXPECT_EQ(s.tunedFreq, c.tuned);
        EXPECT_EQ(s.bandwidth, c.bandwidth);
        EXPECT_EQ(s.deviceNumber, 4);
    }
}

// A listener under a comma locale types the decimal comma: it reads like the
// point, in the frequencies and in the minute and second (cut as "12.9" is).
TEST(AudioFileSettingsForm, ADecimalCommaIsReadLikeThePoint)
{
    // Switches to a locale whose decimal separator is a comma for this scope. When that locale is
    // unavailable, the test is skipped instead of failing.
    ScopedCommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (scripts/install-deps.sh does it)";
    struct Case {
        const char *minute, *second, *freq, *bw;
        double start, tuned, bandwidth;
    } cases[] = {
        {"12", "30", "289,5", "2,75", kHour + 12 * 60 + 30, 289.5, 2.75},
        {"12,9", "0,5", "12,75 kHz", "-0,5", kHour + 12 * 60, 12.75, -0.5},
        {"1,5e1", "3", "2,8505e2", ",5", kHour + 15 * 60 + 3, 285.05, 0.5},
        {"7", "8", "300.25", "3,", kHour + 7 * 60 + 8, 300.25, 3}, // the point still reads
    };
    // Under the comma locale, exponents are accepted ("1,5e1" is minute 15), a bare ",5" reads as
    // 0.5 and a trailing comma is ignored.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.freq);
        AudioFileSettingsClass s;
        AudioFileSettingsForm::accept({QString::fromLatin1(c.minute), QString::fromLatin1(c.second),
                                       QString::fromLatin1(c.freq), QString::fromLatin1(c.bw)},
                                      kNow, s);
        EXPECT_EQ(s.startTimesecs, c.start);
        EXPECT_EQ(s.tunedFreq, c.tuned);
        EXPECT_EQ(s.bandwidth, c.bandwidth);
    }
}

TEST(AudioFileSettingsForm, ReopeningShowsWhatOkStored)
{
    AudioFileSettingsClass s;
    // Round trip: what accept stores comes back unchanged in the fields that open fills.
    AudioFileSettingsForm::accept({"12", "30", "299.7", "3"}, kNow, s);
    const AudioFileSettingsForm::Fields f = AudioFileSettingsForm::open(s);
    EXPECT_EQ(f.minute, QStringLiteral("12"));
    EXPECT_EQ(f.second, QStringLiteral("30"));
    EXPECT_EQ(f.frequency, QStringLiteral("299.7"));
    EXPECT_EQ(f.bandwidth, QStringLiteral("3"));
}

} // namespace
