// The audio-file settings dialog on an offscreen screen: its fields, and OK
// as the only way out.
#include "ControlLayout.h"

#include "model/AudioFileSettingsClass.h"
#include "summary/AudioFileSettingsWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AudioFileSettingsWindow, ShowsTheSettingsAndStoresThemOnOk)
{
    AudioFileSettingsClass s;
    s.startTimesecs = 3792132425.0;
    s.tunedFreq = 289.5;
    s.bandwidth = 3;
    AudioFileSettingsWindow w(s);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Audio Recording File Info"));
    // Fixed dialog size. The layout check below confirms that every control fits inside it without
    // overlap.
    EXPECT_EQ(w.size(), QSize(364, 252));
    EXPECT_EQ(w.minuteField->text(), QStringLiteral("7"));
    EXPECT_EQ(w.secondField->text(), QStringLiteral("5"));
    EXPECT_EQ(w.frequencyKHzField->text(), QStringLiteral("289.5"));
    EXPECT_EQ(w.bandwidthKHzField->text(), QStringLiteral("3"));
    EXPECT_TRUE(testsupport::controlsFitWithoutOverlap(&w));
    // The tab order goes from the frequency field to OK before it reaches the bandwidth field.
    EXPECT_EQ(testsupport::tabOrderFrom(w.minuteField),
              QStringList({"minuteField", "secondField", "frequencyKHzField", "okButton", "bandwidthKHzField"}));
    EXPECT_TRUE(w.okButton->isDefault());

    w.show();
    // Neither Escape nor a close request may dismiss the dialog.
    w.reject(); // Escape
    w.close();  // the window manager's close
    EXPECT_TRUE(w.isVisible()) << "only OK closes the dialog";

    w.minuteField->setText(QStringLiteral("12"));
    w.secondField->setText(QStringLiteral("30"));
    w.frequencyKHzField->setText(QStringLiteral("300"));
    w.bandwidthKHzField->setText(QStringLiteral("4"));
    // accept uses the current hour, so the clock is read before and after the click. If the hour
    // turns in between, either hour plus 750 s (12 min 30 s) passes.
    const double before = AudioFileSettingsClass::nowLocalSecondsSince1904();
    w.okButton->click();
    const double after = AudioFileSettingsClass::nowLocalSecondsSince1904();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const double hourBefore = std::floor(before / 3600) * 3600, hourAfter = std::floor(after / 3600) * 3600;
    EXPECT_TRUE(s.startTimesecs == hourBefore + 750 || s.startTimesecs == hourAfter + 750) << s.startTimesecs;
    EXPECT_EQ(s.tunedFreq, 300);
    EXPECT_EQ(s.bandwidth, 4);
}

} // namespace
