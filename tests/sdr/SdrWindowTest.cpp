// The SDR Interface window: its first look, the settings it stores when it closes (also
// when the program quits with it open or hidden), one window at a time and a fresh one after
// close, its rate list when Connect follows Connect SDRPlay, what the spectrum view draws, and
// its labels' longest texts (those that say why and when a run waits or ended, and what the
// watchdog will do, shown whole).
#include "WaitFor.h"
#include "WatchdogWords.h"
#include "Press.h"
#include "../app/AppFixture.h"
#include "Settle.h"
#include "LabelFit.h"
#include "FreePort.h"
#include "AscpPeer.h"

#include "engine/BeaconCore.h"
#include "model/DateTimeText.h"
#include "model/DefaultPorts.h"
#include "model/PreferencesCodec.h"
#include "sdr/AscpCodec.h"
#include "sdr/SdrController.h"
#include "sdr/SdrWindow.h"
#include "sdr/SpectrumPainter.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using testsupport::settle;

using testsupport::waitFor;

SdrWindow *openFromMenu()
{
    MainMenuBar::instance().item(QString::fromLatin1(MenuCommand::FileSDRInterface))->trigger();
    settle();
    return SdrWindow::existing();
}

PreferencesRecord storedPrefs(const QString &path)
{
    PreferencesRecord r;
    PreferencesCodec::read(testsupport::readFile(path), r);
    return r;
}

using SdrWindowTest = AppRun;

TEST_F(SdrWindowTest, FirstStartShowsTheDefaults)
{
    start();
    SdrWindow *w = openFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "SDR Interface");
    EXPECT_EQ(w->addressTextField->text(), "127.0.0.1");
    EXPECT_EQ(w->portTextField->text(), QString::number(DefaultPorts::kReceiver));
    EXPECT_EQ(w->rfGainTextField->text(), "0");
    EXPECT_EQ(w->ifGainTextField->text(), "0");
    EXPECT_FALSE(w->watchdogCheckBox->isChecked());
    EXPECT_FALSE(w->controller().watchdogRunning());
    EXPECT_EQ(w->sampleRateComboBox->count(), 0);
    EXPECT_EQ(w->statusLabel->fullText(), "Not Connected");
    EXPECT_EQ(w->interfaceLabel->fullText(), "Interface: UNKNOWN");
    EXPECT_TRUE(w->connectPushButton->isEnabled());
    EXPECT_FALSE(w->disconnectPushButton->isEnabled());
    EXPECT_FALSE(w->runPushButton->isEnabled());
    EXPECT_FALSE(w->stopPushButton->isEnabled());
    EXPECT_EQ(w->sdrPlayAgcTextField->text(), "1");
    EXPECT_EQ(w->sdrPlayAgcSetpointTextField->text(), "-30");
    EXPECT_EQ(w->sdrPlayAgcLnaTextField->text(), "0");
    EXPECT_EQ(w->spectrumCanvas->size(), QSize(1024, 292));

    // The 100 ms readout overwrites the first texts.
    EXPECT_TRUE(waitFor([&] { return w->maxValueLabel->fullText() == "Maximum I/Q Value: 0"; }))
        << "the readout shows \"" << w->maxValueLabel->fullText().toStdString() << "\"";
    EXPECT_EQ(w->sdrPlayStatusLabel->fullText(), "");
    EXPECT_EQ(openFromMenu(), w) << "one window at a time";
}

TEST_F(SdrWindowTest, ClosingStoresTheFieldsAndAFreshWindowReadsThemBack)
{
    struct Case {
        const char *port, *rf, *ifg;
        qint64 storedPort, storedRf, storedIf;
    };
    const Case cases[] = {
        {"50001.9", "-3.7", "abc", 50001, -3, 0},
        {"4000", "12", "-20", 4000, 12, -20},
    };
    start();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.port);
        SdrWindow *w = openFromMenu();
        w->portTextField->setText(QString::fromLatin1(k.port));
        w->rfGainTextField->setText(QString::fromLatin1(k.rf));
        w->ifGainTextField->setText(QString::fromLatin1(k.ifg));
        w->addressTextField->setText(QStringLiteral("10.1.2.3 typed"));
        w->watchdogCheckBox->setChecked(true);
        w->close();
        settle();
        ASSERT_EQ(SdrWindow::existing(), nullptr);
        EXPECT_EQ(appObject().sdrPort, k.storedPort);
        EXPECT_EQ(appObject().sdrRfGain, k.storedRf);
        EXPECT_EQ(appObject().sdrIfGain, k.storedIf);
        EXPECT_EQ(appObject().sdrIpAddress, "10.1.2.3 typed");
        EXPECT_EQ(appObject().sdrSampleRateIndex, -1) << "no receiver named itself";
        EXPECT_TRUE(appObject().sdrWatchdog);

        SdrWindow *again = openFromMenu();
        EXPECT_EQ(again->portTextField->text(), QString::number(k.storedPort));
        EXPECT_EQ(again->rfGainTextField->text(), QString::number(k.storedRf));
        EXPECT_TRUE(again->watchdogCheckBox->isChecked());
        EXPECT_TRUE(again->controller().watchdogRunning());
        EXPECT_EQ(again->interfaceLabel->fullText(), "Interface: UNKNOWN");
        again->watchdogCheckBox->setChecked(false);
        EXPECT_FALSE(again->controller().watchdogRunning());
        again->close();
        settle();
    }
}

TEST_F(SdrWindowTest, QuittingWithTheWindowOpenOrHiddenStoresItsSettings)
{
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "open");
        start();
        SdrWindow *w = openFromMenu();
        w->portTextField->setText(hidden ? QStringLiteral("50123") : QStringLiteral("50321"));
        w->watchdogCheckBox->setChecked(!hidden);
        if (hidden)
            w->hide();
        quit();
        EXPECT_EQ(SdrWindow::existing(), nullptr);
        const PreferencesRecord stored = storedPrefs(configPrefs());
        EXPECT_EQ(stored.sdrPort, hidden ? 50123 : 50321);
        EXPECT_EQ(stored.sdrWatchdog, !hidden);
    }
}

TEST_F(SdrWindowTest, ConnectSdrPlayShowsTheDeviceAndItsRow)
{
    const QByteArray name("SDRplay (simulated)");
    probe->setScript({{"SdrPlay_get_gRdB", {40}}, {"SdrPlay_get_lnaGRdB", {24}}},
                     {{"GetSdrPlayDevice[1]", {probe::hex(name.constData(), name.size() + 1)}}});
    start();
    SdrWindow *w = openFromMenu();
    ASSERT_TRUE(testsupport::press(w->connectSdrPlayPushButton));
    EXPECT_EQ(w->interfaceLabel->fullText(), "Interface: SDRplay (simulated)");
    ASSERT_EQ(w->sampleRateComboBox->count(), 1);
    EXPECT_EQ(w->sampleRateComboBox->currentText(), "62500");
    EXPECT_TRUE(w->runPushButton->isEnabled());
    EXPECT_TRUE(waitFor([&] { return w->sdrPlayStatusLabel->fullText() == "SDRPlay gRdB: 40   lnaGRdB: 24"; }))
        << "the readout shows \"" << w->sdrPlayStatusLabel->fullText().toStdString() << "\" after "
        << probe->calls("SdrPlay_get_gRdB").size() << " gain reads";
    ASSERT_TRUE(testsupport::press(w->sdrPlaySetAgcPushButton));
    EXPECT_EQ(probe->calls("SdrPlaySetAgc"), std::vector<std::string>{"SdrPlaySetAgc(1,-30,0)"});
    EXPECT_EQ(w->sdrPlayAgcErrorLabel->fullText(), "Done");
}

// The rows of the window's rate list, as it shows them.
QStringList rateList(const SdrWindow *w)
{
    QStringList rows;
    for (int i = 0; i < w->sampleRateComboBox->count(); ++i)
        rows << w->sampleRateComboBox->itemText(i);
    return rows;
}

// Connect SDRPlay, then Connect: the user chose the network receiver, whose rates come only
// once it names itself.  Until then the list offers nothing of SDRplay's, here while the
// link is up and the receiver leaves its name request unanswered.
TEST_F(SdrWindowTest, ConnectAfterConnectSdrPlayTakesSdrPlaysRatesOffTheList)
{
    const QByteArray name("SDRplay (simulated)");
    probe->setScript({}, {{"GetSdrPlayDevice[1]", {probe::hex(name.constData(), name.size() + 1)}}});
    start();
    SdrWindow *w = openFromMenu();
    ASSERT_TRUE(testsupport::press(w->connectSdrPlayPushButton));
    ASSERT_EQ(rateList(w), QStringList{"62500"});

    AscpPeer receiver;
    receiver.setSilent(true); // takes the link, never answers the name request
    w->addressTextField->setText(QStringLiteral("127.0.0.1"));
    w->portTextField->setText(QString::number(receiver.port()));
    ASSERT_TRUE(testsupport::press(w->connectPushButton));
    EXPECT_EQ(rateList(w), QStringList()) << "as the link begins to connect";
    const auto asked = [&] {
        return !receiver.connections.isEmpty() && receiver.connections.last().contains(ascp::requestInterfaceName());
    };
    ASSERT_TRUE(waitFor([&] { return w->statusLabel->fullText() == "Connected" && asked(); }))
        << "status \"" << w->statusLabel->fullText().toStdString() << "\", " << receiver.connections.size()
        << " connections, name asked " << asked();
    EXPECT_EQ(rateList(w), QStringList()) << "while the receiver has not named itself";
    EXPECT_EQ(w->interfaceLabel->fullText(), "Interface: UNKNOWN");
    EXPECT_FALSE(w->runPushButton->isEnabled());
    w->close();
    settle();
}

// A window closed with no run to report (a Connect that failed, an SDRplay gain tried):
// the next one opens as a first one would, none of the last one's texts left.
TEST_F(SdrWindowTest, AWindowReopenedWithNoRunOpensAsAFirstOne)
{
    probe->setScript({{"SdrPlayReInit", {BEACONCORE_SDRPLAY_OUT_OF_RANGE}}, {"SdrPlaySetAgc", {0}}}, {});
    start();
    SdrWindow *w = openFromMenu();
    w->addressTextField->setText(QStringLiteral("127.0.0.1"));
    w->portTextField->setText(QString::number(testsupport::freePortCandidate()));
    ASSERT_TRUE(testsupport::press(w->connectPushButton));
    ASSERT_TRUE(waitFor([&] { return w->statusLabel->fullText().startsWith("Error: "); }))
        << w->statusLabel->fullText().toStdString();
    ASSERT_TRUE(testsupport::press(w->sdrPlayReInitPushButton));
    ASSERT_TRUE(testsupport::press(w->sdrPlaySetAgcPushButton));
    ASSERT_EQ(w->sdrPlayReInitErrorLabel->fullText(), "Out of range");
    ASSERT_EQ(w->sdrPlayAgcErrorLabel->fullText(), "Done");
    w->controller().restartPressed(); // a restart of nothing names its steps
    w->controller().restartTick();
    ASSERT_EQ(w->watchdogLabel->fullText(), "Stop SDR");
    w->close();
    settle();

    w = openFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->statusLabel->fullText(), "Not Connected");
    EXPECT_EQ(w->interfaceLabel->fullText(), "Interface: UNKNOWN");
    EXPECT_EQ(w->watchdogLabel->fullText(), "Untitled");
    EXPECT_EQ(w->sdrPlayReInitErrorLabel->fullText(), "Untitled");
    EXPECT_EQ(w->sdrPlayAgcErrorLabel->fullText(), "Untitled");
    EXPECT_EQ(w->controller().restartState(), 0) << "the restart of nothing ended with its window";
    EXPECT_TRUE(w->connectPushButton->isEnabled());
    EXPECT_FALSE(w->stopPushButton->isEnabled());
    w->close();
    settle();
}

// ---- the spectrum view ----

QImage drawn(const std::vector<std::uint32_t> &bins)
{
    QImage image(SpectrumPainter::kWidth, SpectrumPainter::kHeight, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter p(&image);
    SpectrumPainter::paint(p, bins.data(), int(bins.size()), image.width(), image.height());
    return image;
}

bool isGridColumn(int x)
{
    for (int j = -25; j <= 25; ++j) {
        const double lx = 512.0 + j * 512.0 / 25.0;
        if (std::abs(x - lx) < 3.0)
            return true;
    }
    return false;
}

TEST(SpectrumPainter, BinsHangFromTheTopAndAreClampedToTheView)
{
    std::vector<std::uint32_t> bins(1024, 0);
    bins[3] = 146;
    bins[5] = 292;
    bins[7] = 0xFFFFFFFFu; // top bit set: a huge row, not a negative one
    bins[9] = 1;
    const QImage image = drawn(bins);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), green = qRgb(0, 255, 0);

    EXPECT_EQ(image.pixel(3, 0), white);
    EXPECT_EQ(image.pixel(3, 145), white);
    EXPECT_EQ(image.pixel(3, 146), black);
    EXPECT_EQ(image.pixel(5, 291), white);
    EXPECT_EQ(image.pixel(7, 0), white);
    EXPECT_EQ(image.pixel(7, 291), white);
    EXPECT_EQ(image.pixel(9, 0), white);
    EXPECT_EQ(image.pixel(9, 1), black);
    EXPECT_EQ(image.pixel(11, 0), black) << "a zero bin draws nothing";
    EXPECT_EQ(image.pixel(512, 100), green);
    // Nothing outside the grid columns is anything but black below the drawn bins.
    for (int x = 12; x < 1024; ++x) {
        if (!isGridColumn(x)) {
            ASSERT_EQ(image.pixel(x, 100), black) << x;
        }
    }
}

TEST(SpectrumPainter, LabelsSitOnTheirLinesNearTheBottom)
{
    const QImage image = drawn(std::vector<std::uint32_t>(1024, 0));
    // Text is antialiased: green enough, with no red or blue.
    auto isGreenish = [](QRgb c) { return qGreen(c) > 100 && qRed(c) == 0 && qBlue(c) == 0; };
    // Green text pixels beside the thick line at 285 kHz (x = 102.4) and 325 kHz (x = 921.6),
    // in the band above the baseline, and none away from any label.
    auto textPixels = [&](int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 292 - 24; y < 292 - 10; ++y)
                if (!isGridColumn(x) && isGreenish(image.pixel(x, y)))
                    ++n;
        return n;
    };
    EXPECT_GT(textPixels(85, 100), 0);
    EXPECT_GT(textPixels(105, 120), 0);
    EXPECT_GT(textPixels(905, 920), 0);
    EXPECT_EQ(textPixels(140, 180), 0);
}

} // namespace

namespace {

// Why a run waits or ended, as the input words it, for every phase, reason and SDRplay
// result, with its time in the short form at its longest: on another day than today.
QStringList everyEndText()
{
    const QDateTime at(QDate(2026, 9, 30), QTime(23, 59, 59));
    const QDate today(2026, 10, 1);
    QStringList texts;
    for (const SdrRun::Phase phase : {SdrRun::Phase::Idle, SdrRun::Phase::Waiting, SdrRun::Phase::LinkLost})
        for (const SdrRun::Ending why :
             {SdrRun::Ending::LinkLost, SdrRun::Ending::RestartFailed, SdrRun::Ending::SdrPlayFailed})
            for (const std::int64_t result : {BEACONCORE_SDRPLAY_NOT_SELECTED, BEACONCORE_SDRPLAY_OUT_OF_RANGE}) {
                SdrRun::State s;
                s.phase = phase;
                s.lastEnd = why;
                s.endResult = result;
                texts << SdrController::watchdogEndText(s, at, today);
            }
    texts.removeDuplicates();
    return texts;
}

// Every status label of the window, with the longest message the input puts there: shown
// whole, or shortened with the whole message in its tooltip.
TEST_F(SdrWindowTest, EveryStatusLabelShowsItsLongestMessageWholeOrInItsTooltip)
{
    start();
    SdrWindow *w = openFromMenu();
    ASSERT_NE(w, nullptr);
    const QStringList endTexts = everyEndText();
    const std::vector<std::pair<FittedLabel *, QStringList>> labels = {
        {w->statusLabel,
         {QStringLiteral("Error: 104 (Connection reset by peer)"), QStringLiteral("Disconnected: receiver not reading"),
          QStringLiteral("\"70000\" is not a port. Enter a number from 1 to 65535."),
          QStringLiteral("Connected: bad message skipped"), QStringLiteral("SDRplay: No device")}},
        {w->interfaceLabel, {QStringLiteral("Interface: AFE822x-SDR-Net-2, sample clock could not be read")}},
        {w->maxValueLabel, {QStringLiteral("Maximum I/Q Value: 2147483647")}},
        {w->sdrPlayStatusLabel, {QStringLiteral("SDRPlay gRdB: -2147483648   lnaGRdB: -2147483648")}},
        {w->watchdogLabel,
         endTexts + QStringList{QStringLiteral("Run refused: the Network Interface (relay) is decoding"),
                                QStringLiteral("Set Sample Rate")}},
        {w->sdrPlayReInitErrorLabel, {QStringLiteral("Out of range"), QStringLiteral("-2147483648")}},
        {w->sdrPlayAgcErrorLabel, {QStringLiteral("Out of range"), QStringLiteral("-2147483648")}},
    };
    for (const auto &[label, texts] : labels)
        for (const QString &text : texts)
            EXPECT_TRUE(testsupport::shownWholeOrInTooltip(label, text));
    w->close();
    settle();
}

// What the watchdog label says of a run that waits or ended by itself, and of a watchdog that
// will start the run, is read at a glance: every such text, at its longest (a date that is not
// today's, in the locale's short form), is shown whole, never shortened into its tooltip.  The
// suite runs this under the C and the German locale (tests/sdr/CMakeLists.txt).
TEST_F(SdrWindowTest, TheWatchdogLabelShowsWhyAndWhenWhole)
{
    start();
    SdrWindow *w = openFromMenu();
    ASSERT_NE(w, nullptr);
    const QStringList texts = QStringList{QString::fromLatin1(kNextCheckWords)} + everyEndText();
    for (const QString &text : texts)
        EXPECT_TRUE(testsupport::shownWhole(w->watchdogLabel, text));
    w->close();
    settle();
}

} // namespace
