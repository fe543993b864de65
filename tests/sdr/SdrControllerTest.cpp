// The SDR Interface window's logic without a window: SdrController against the recording
// probe library and a small ASCP peer on 127.0.0.1. Checks the exact bytes the receiver gets
// and the exact library calls, for every receiver model, the failures a user meets, the
// keep-alive, the readouts, the watchdog with its restart sequence, auto-save and SDRplay.
#include "WaitFor.h"
#include "WatchdogWords.h"
#include "ProxyInTheWay.h"
#include "AscpPeer.h"
#include "AscpTestUtil.h"
#include "CommaLocale.h"
#include "FreePort.h"
#include "ProbeLog.h"
#include "SdrStateText.h"

#include "engine/BeaconCore.h"
#include "model/IqDecoderHolder.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "sdr/AscpCodec.h"
#include "sdr/SdrController.h"
#include "sdr/SdrSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::waitFor;

// A spectrum block for the probe script: every bin `value`, bin 0 `first`.
std::string spectrumHex(std::uint32_t first, std::uint32_t value)
{
    std::vector<std::uint32_t> bins(1024, value);
    bins[0] = first;
    return probe::hex(bins.data(), bins.size() * 4);
}

QList<QByteArray> runItems(std::int64_t rf, std::int64_t rate)
{
    return {ascp::setFilterMode(0), ascp::setRfGain(rf), ascp::setCenterFrequency(305000), ascp::setSampleRate(rate),
            ascp::startRunMode()};
}

// Periods that keep the timers out of the way unless a test drives them.
SdrController::Periods quietPeriods()
{
    SdrController::Periods p;
    p.keepAliveMs = p.readoutMs = p.autoSaveMs = p.restartStepMs = p.watchdogMs = 3600 * 1000;
    return p;
}

class SdrControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = std::make_unique<probe::ProbeSession>(tmp.path().toStdString());
        PreferencesCodec::setDefaults(prefs);
        make(quietPeriods());
    }

    void make(SdrController::Periods periods)
    {
        c.reset();
        c = std::make_unique<SdrController>(
            core, prefs, [this] { ++autoSaves; }, nullptr, periods);
    }

    // What the controller showed when a wait gave up: its run's state, its
    // status, interface and rate rows, and (given the peer) what the peer got.
    std::string seen(const AscpPeer *peer = nullptr) const
    {
        std::ostringstream out;
        out << "run " << sdrtest::stateText(c->state()) << "; status \"" << c->statusText().toStdString() << "\", \""
            << c->interfaceText().toStdString() << "\", " << c->rateRows().size() << " rate rows, watchdog label \""
            << c->watchdogText().toStdString() << "\"";
        if (peer) {
            out << "; the peer had " << peer->connections.size() << " connections (" << peer->closedConnections
                << " closed)";
            if (!peer->connections.isEmpty())
                out << ", " << peer->connections.last().size() << " messages on the last";
        }
        return out.str();
    }

    // Runs `connect` (a press that connects) and waits until `peer` has a new
    // connection and its name has come back and built the rate list.  Rows
    // alone prove nothing when the list was filled before (by an SDRplay
    // device, or by this receiver before a reconnect): the peer's accept comes
    // before its name reaches the controller, so the wait is for a list built
    // after the press.
    ::testing::AssertionResult connectAndAwaitName(AscpPeer &peer, const std::function<void()> &connect)
    {
        const int before = int(peer.connections.size());
        int listsBuilt = 0;
        const QMetaObject::Connection counting =
            QObject::connect(c.get(), &SdrController::ratesChanged, [&listsBuilt] { ++listsBuilt; });
        connect();
        const bool named =
            waitFor([&] { return peer.connections.size() > before && listsBuilt > 0 && !c->rateRows().isEmpty(); });
        QObject::disconnect(counting);
        if (named)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no new connection named and listed: " << before
                                             << " connections before the press, " << listsBuilt
                                             << " rate lists built since; " << seen(&peer);
    }

    // Connects to `peer` and waits until its name has built the rate list.
    void connectTo(AscpPeer &peer)
    {
        c->setAddressText(QStringLiteral("127.0.0.1"));
        c->setPortText(QString::number(peer.port()));
        ASSERT_TRUE(connectAndAwaitName(peer, [this] { c->connectPressed(); }));
    }

    // Waits until the peer holds `n` messages on its last connection.
    void waitMessages(AscpPeer &peer, int n)
    {
        ASSERT_TRUE(waitFor([&] { return !peer.connections.isEmpty() && peer.connections.last().size() >= n; }))
            << n << " messages wanted on the last connection; " << seen(&peer);
        QApplication::processEvents();
    }

    QTemporaryDir tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    BeaconCore core{QStringLiteral(BEACONCORE_PROBE_PATH)};
    PreferencesRecord prefs;
    int autoSaves = 0;
    std::unique_ptr<SdrController> c;
};

TEST_F(SdrControllerTest, NetSdrConnectsRunsAndStops)
{
    AscpPeer peer;
    prefs.sdrSampleRateIndex = 2;
    c->setRfGainText(QStringLiteral("-10"));
    c->setIfGainText(QStringLiteral("24"));
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));

    // The listener takes datagrams from the receiver's address only.
    EXPECT_EQ(probe->lines(),
              (std::vector<std::string>{"set_udp_sender_address(\"127.0.0.1\")",
                                        "start_dgps_udp_listening(" + std::to_string(peer.port()) + ")"}));
    EXPECT_EQ(c->statusText(), "Connected");
    EXPECT_EQ(c->interfaceText(), "Interface: NetSDR");
    EXPECT_EQ(c->rateRows(), QStringList({"62500", "125000", "250000", "625000", "2000000", "55555.556"}));
    EXPECT_EQ(c->selectedRow(), 2);
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Connect));
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Disconnect));
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Run));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Stop));

    probe->clearLog();
    c->runPressed();
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 6));
    EXPECT_EQ(peer.connections.last(), QList<QByteArray>{ascp::requestInterfaceName()} + runItems(-10, 250000));
    EXPECT_EQ(probe->calls("setDemodObjects"), std::vector<std::string>{"setDemodObjects(0,305000,250000)"});
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Run));
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Stop));

    c->stopPressed();
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 7));
    EXPECT_EQ(peer.connections.last().last(), ascp::stopRunMode());
    EXPECT_EQ(probe->names().back(), "stop_demod_tasks");
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Run));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Stop));

    c->disconnectPressed();
    EXPECT_TRUE(waitFor([&] { return peer.closedConnections == 1; })) << "the link stays open; " << seen(&peer);
    EXPECT_EQ(c->statusText(), "Not Connected");
    EXPECT_EQ(probe->names().back(), "stop_dgps_udp_listening");
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Connect));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Disconnect) || c->buttonEnabled(SdrButton::Run)
                 || c->buttonEnabled(SdrButton::Stop));
    // The model and its list stay until another name arrives.
    EXPECT_EQ(c->interfaceText(), "Interface: NetSDR");
    EXPECT_EQ(c->rateRows().size(), 6);
}

// What Run sends for each model, after the replies the model gives on connecting.
TEST_F(SdrControllerTest, RunSendsTheItemsOfEachModel)
{
    const QList<QByteArray> ad6620 = [] {
        QList<QByteArray> out;
        for (const QByteArray &m : ascp::ad6620LoadMessages())
            out << m;
        return out;
    }();
    struct Case {
        const char *name;
        std::int64_t savedRow;
        const char *interfaceText;
        int rows;
        QList<QByteArray> items; // after the name (and clock) request
        const char *demod;
    };
    const Case cases[] = {
        {"SDR-14", 1, "Interface: SDR-14", 2,
         ad6620
             + QList<QByteArray>{ascp::setRfGain(7), ascp::setIfGain(-6), ascp::setCenterFrequencySdr14(305000),
                                 ascp::startRunMode()},
         "setDemodObjects(0,305000,55555)"},
        {"SDR-IQ", 0, "Interface: SDR-IQ", 2,
         ad6620
             + QList<QByteArray>{ascp::setRfGain(7), ascp::setIfGain(-6), ascp::setCenterFrequencySdr14(305000),
                                 ascp::startRunMode()},
         "setDemodObjects(0,305000,55555)"},
        {"SDR-IP", 3, "Interface: SDR-IP", 6, runItems(7, 615384), "setDemodObjects(0,305000,615384)"},
        {"AFEDRI-SDR", 0, "Interface: AFEDRI-SDR 80 MHz", 6,
         QList<QByteArray>{ascp::requestAfeSdiClockFrequency(), ascp::setFilterMode(0), ascp::setRfGain(7),
                           ascp::setCenterFrequency(305000), ascp::setSampleRate(80000), ascp::setRfGain(7),
                           ascp::startRunMode()},
         "setDemodObjects(0,305000,80000)"},
        {"afe822x-sdr", 0, "Interface: afe822x-sdr 80 MHz", 6,
         QList<QByteArray>{ascp::requestAfeSdiClockFrequency(), ascp::setFilterMode(0), ascp::setRfGain(7),
                           ascp::setCenterFrequency(305000), ascp::setSampleRate(80000), ascp::setRfGain(7),
                           ascp::startRunMode()},
         "setDemodObjects(0,305000,80000)"},
        // Only the exact AFEDRI names wait for a clock; an unknown model gets the common row.
        {"AFEDRI-SDR-X", 4, "Interface: AFEDRI-SDR-X", 1, runItems(7, 55555), "setDemodObjects(0,305000,55555)"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        make(quietPeriods());
        probe->clearLog();
        prefs.sdrSampleRateIndex = k.savedRow;
        c->setRfGainText(QStringLiteral("7.9"));
        c->setIfGainText(QStringLiteral("-6.5"));
        AscpPeer peer(QString::fromLatin1(k.name));
        ASSERT_NO_FATAL_FAILURE(connectTo(peer));
        EXPECT_EQ(c->interfaceText(), k.interfaceText);
        EXPECT_EQ(c->rateRows().size(), k.rows);
        c->runPressed();
        ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 1 + int(k.items.size())));
        EXPECT_EQ(peer.connections.last(), QList<QByteArray>{ascp::requestInterfaceName()} + k.items);
        EXPECT_EQ(probe->calls("setDemodObjects"), std::vector<std::string>{k.demod});
    }
}

TEST_F(SdrControllerTest, AfeDriRatesFollowTheReportedClock)
{
    AscpPeer peer(QStringLiteral("AFEDRI-SDR"));
    peer.setClock(76800000);
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    EXPECT_EQ(c->interfaceText(), "Interface: AFEDRI-SDR 76.8 MHz");
    QStringList expected;
    for (std::int64_t requested : {80000, 108500, 125000, 250000, 500000})
        expected << QString::number(ascp::computeAfeDriSampleRate(76800000, requested));
    expected << QStringLiteral("55555.556");
    EXPECT_EQ(c->rateRows(), expected);
}

// A receiver's long burst before its name reply, delivered in one read, keeps the framing.
TEST_F(SdrControllerTest, ALongBurstBeforeTheNameKeepsTheFraming)
{
    AscpPeer peer;
    const QByteArray big = AscpPeer::reply(0x0002, QByteArray(6000, '\x5a'));
    peer.setPrefix(big + big);
    ASSERT_GT(big.size() * 2, 10000);
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    EXPECT_EQ(c->interfaceText(), "Interface: NetSDR");
}

// A host name is no address to the library: the connected peer's address restricts the stream.
TEST_F(SdrControllerTest, AReceiverNamedByHostGetsItsPeerAddressAsTheSender)
{
    AscpPeer peer;
    probe->setScript({{"set_udp_sender_address", {1, 0}}});
    c->setAddressText(QStringLiteral(" localhost "));
    c->setPortText(QString::number(peer.port()));
    c->connectPressed();
    ASSERT_TRUE(waitFor([&] { return c->statusText() == "Connected"; })) << seen(&peer);
    EXPECT_EQ(
        probe->calls("set_udp_sender_address"),
        (std::vector<std::string>{"set_udp_sender_address(\"localhost\")", "set_udp_sender_address(\"127.0.0.1\")"}));
}

TEST_F(SdrControllerTest, PortsOutsideTheTcpRangeAreRefused)
{
    for (const char *text : {"70000", "65536", "0", "-1", "abc", ""}) {
        SCOPED_TRACE(text);
        make(quietPeriods());
        probe->clearLog();
        c->setPortText(QString::fromLatin1(text));
        c->connectPressed();
        EXPECT_EQ(c->statusText(), "\"" + QString::fromLatin1(text) + "\" is not a port. Enter a number from 1 to 65535.");
        EXPECT_TRUE(probe->lines().empty());
        EXPECT_EQ(c->socket().state(), QAbstractSocket::UnconnectedState);
        EXPECT_TRUE(c->buttonEnabled(SdrButton::Connect));
    }
}

TEST_F(SdrControllerTest, ListenerRefusalsStopBeforeTheTcpConnection)
{
    AscpPeer peer;
    for (auto [code, text] : {std::pair{200, "setsockopt failed"}, std::pair{201, "bind failed"}}) {
        make(quietPeriods());
        probe->setScript({{"start_dgps_udp_listening", {code}}});
        c->setPortText(QString::number(peer.port()));
        c->connectPressed();
        EXPECT_EQ(c->statusText(), text);
        // Nothing is connected or connecting: Connect is there for another try.
        EXPECT_TRUE(c->buttonEnabled(SdrButton::Connect));
        EXPECT_FALSE(c->buttonEnabled(SdrButton::Disconnect));
        EXPECT_FALSE(c->buttonEnabled(SdrButton::Run));
    }
    QApplication::processEvents();
    EXPECT_TRUE(peer.connections.isEmpty());
}

TEST_F(SdrControllerTest, ARefusingReceiverShowsTheErrorAndConnectTriesAgain)
{
    quint16 closedPort = 0;
    {
        AscpPeer gone;
        closedPort = gone.port();
    }
    c->setAddressText(QStringLiteral("127.0.0.1"));
    c->setPortText(QString::number(closedPort));
    c->connectPressed();
    ASSERT_TRUE(waitFor([&] { return c->statusText().startsWith("Error: "); })) << seen();
    // The system's code and words, never Qt's enum (where "refused" is 0).
    EXPECT_EQ(c->statusText(), QStringLiteral("Error: %1 (%2)").arg(ECONNREFUSED).arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))));
    EXPECT_NE(ECONNREFUSED, 0);
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Connect));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Disconnect) || c->buttonEnabled(SdrButton::Run));

    c->connectPressed();
    EXPECT_EQ(probe->calls("start_dgps_udp_listening").size(), 2u);
    EXPECT_NE(c->statusText(), "bind failed");
}

TEST_F(SdrControllerTest, KeepAliveOnlyWhileConnectedAndNotSending)
{
    c->keepAliveTick(); // not connected: nothing to send, nothing breaks
    AscpPeer peer;
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    c->keepAliveTick();
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 2));
    EXPECT_EQ(peer.connections.last().last(), ascp::ack());

    // SDRplay becomes the source: the link closes, and its stream needs no keep-alive
    // until Stop.
    c->connectSdrPlayPressed();
    ASSERT_TRUE(waitFor([&] { return peer.closedConnections == 1; })) << "the link stays open; " << seen(&peer);
    c->runPressed();
    EXPECT_TRUE(c->keepAliveSuppressed());
    c->stopPressed();
    EXPECT_FALSE(c->keepAliveSuppressed());

    // Connected again: the keep-alive goes out on the new link.
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    ASSERT_EQ(peer.connections.size(), 2);
    const int sent = int(peer.connections.last().size());
    c->keepAliveTick();
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, sent + 1));
    EXPECT_EQ(peer.connections.last().last(), ascp::ack());
}

TEST_F(SdrControllerTest, SdrPlayConnectRunAndGains)
{
    const QByteArray name("SDRplay (simulated)");
    probe->setScript(
        {{"SdrPlay_get_gRdB", {40}}, {"SdrPlay_get_lnaGRdB", {24}}, {"SdrPlayReInit", {-3}}, {"SdrPlaySetAgc", {7}}},
        {{"GetSdrPlayDevice[1]", {probe::hex(name.constData(), name.size() + 1)}}});
    prefs.sdrSampleRateIndex = 4; // out of range for the one row
    c->readoutTick();
    EXPECT_EQ(c->sdrPlayStatusText(), "");

    c->connectSdrPlayPressed();
    EXPECT_EQ(c->interfaceText(), "Interface: SDRplay (simulated)");
    EXPECT_EQ(c->rateRows(), QStringList{"62500"});
    EXPECT_EQ(c->selectedRow(), 0);
    EXPECT_EQ(probe->calls("start_dgps_sdrplay_listening"),
              std::vector<std::string>{"start_dgps_sdrplay_listening(1)"});
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Run));

    probe->clearLog();
    c->runPressed();
    EXPECT_EQ(probe->lines(),
              (std::vector<std::string>{"setDemodObjects(0,305000,62500)", "start_sdrplay_receive(0)"}));
    c->readoutTick();
    EXPECT_EQ(c->sdrPlayStatusText(), "SDRPlay gRdB: 40   lnaGRdB: 24");

    probe->clearLog();
    c->sdrPlayReInitPressed(QString(), QString(), QString());
    c->sdrPlaySetAgcPressed(QStringLiteral("1"), QStringLiteral("-30"), QStringLiteral("0"));
    c->sdrPlaySetAgcPressed(QStringLiteral("2.9"), QStringLiteral("-2.9"), QStringLiteral("x"));
    EXPECT_EQ(probe->lines(),
              (std::vector<std::string>{"SdrPlayReInit(0,0,0)", "SdrPlaySetAgc(1,-30,0)", "SdrPlaySetAgc(2,-2,0)"}));
    EXPECT_EQ(c->reInitText(), "-3") << "a result the header does not name: its number";
    EXPECT_EQ(c->agcText(), "7");
}

TEST_F(SdrControllerTest, SdrPlayGainResultsInWords)
{
    const struct {
        int64_t result;
        const char *shown;
    } cases[] = {{BEACONCORE_SDRPLAY_DONE, "Done"},
                 {BEACONCORE_SDRPLAY_NOT_SELECTED, "No device"},
                 {BEACONCORE_SDRPLAY_OUT_OF_RANGE, "Out of range"},
                 {2, "2"}};
    for (const auto &k : cases) {
        probe->setScript({{"SdrPlayReInit", {k.result}}, {"SdrPlaySetAgc", {k.result}}});
        c->sdrPlayReInitPressed(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("40"));
        c->sdrPlaySetAgcPressed(QStringLiteral("1"), QStringLiteral("-30"), QStringLiteral("0"));
        EXPECT_EQ(c->reInitText(), k.shown) << k.result;
        EXPECT_EQ(c->agcText(), k.shown) << k.result;
    }
}

// The gains and the SDRplay settings are whole numbers: what a listener under a comma
// locale types is read as the same text with a point would be, its fraction cut.
TEST_F(SdrControllerTest, ADecimalCommaInAWholeNumberIsReadLikeThePoint)
{
    ScopedCommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (scripts/install-deps.sh does it)";
    const struct {
        const char *typed;
        std::int64_t value;
    } cases[] = {{"-1,5e1", -15}, {"2,5E1", 25}, {"7,9", 7}, {"-2,9", -2}, {"1.2e1", 12}, {"x", 0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.typed);
        const QString typed = QString::fromLatin1(k.typed);
        SdrController::Fields f = c->openingFields();
        f.rfGain = typed;
        f.ifGain = typed;
        c->storeSettings(f);
        EXPECT_EQ(prefs.sdrRfGain, k.value);
        EXPECT_EQ(prefs.sdrIfGain, k.value);
        probe->clearLog();
        c->sdrPlayReInitPressed(typed, typed, typed);
        c->sdrPlaySetAgcPressed(typed, typed, typed);
        const std::string v = std::to_string(k.value);
        EXPECT_EQ(probe->lines(), (std::vector<std::string>{"SdrPlayReInit(" + v + "," + v + "," + v + ")",
                                                            "SdrPlaySetAgc(" + v + "," + v + "," + v + ")"}));
    }
}

// Once a network receiver reports its name, Run starts that receiver, not the SDRplay stream.
// Connect SDRPlay, then Connect: the user chose the network receiver.  While its link
// connects nothing can run (SDRplay's name and rates are gone, Run is off), so no run starts
// only to end unsaid when the receiver answers; once it has named itself, Run starts its run mode.
TEST_F(SdrControllerTest, ANetworkReceiverAfterSdrPlayStartsItsOwnRunMode)
{
    c->connectSdrPlayPressed();
    ASSERT_TRUE(c->isSdrPlay());
    ASSERT_TRUE(c->buttonEnabled(SdrButton::Run));
    AscpPeer peer;
    prefs.sdrSampleRateIndex = 0;
    c->setAddressText(QStringLiteral("127.0.0.1"));
    c->setPortText(QString::number(peer.port()));
    ASSERT_TRUE(connectAndAwaitName(peer, [this] {
        c->connectPressed();
        EXPECT_EQ(c->statusText(), "Connecting");
        EXPECT_FALSE(c->buttonEnabled(SdrButton::Run)) << "Run is offered while the link connects";
        EXPECT_EQ(c->interfaceText(), "Interface: UNKNOWN");
        EXPECT_TRUE(c->rateRows().isEmpty()) << "SDRplay's rates are still offered";
        c->runPressed(); // a press that slipped through starts nothing
        EXPECT_FALSE(c->hasRun());
    }));
    EXPECT_FALSE(c->isSdrPlay());
    EXPECT_EQ(c->interfaceText(), "Interface: NetSDR");
    EXPECT_TRUE(probe->calls("start_sdrplay_receive").empty());
    probe->clearLog();
    c->runPressed();
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 6));
    EXPECT_EQ(peer.connections.last().last(), ascp::startRunMode());
    EXPECT_TRUE(probe->calls("start_sdrplay_receive").empty());
    EXPECT_FALSE(c->keepAliveSuppressed());
}

// One source at a time: connecting a network receiver stops a running SDRplay stream before
// anything else, and Run never starts a source beside a running one.
TEST_F(SdrControllerTest, TheRunningSourceStopsBeforeAnotherOneStarts)
{
    prefs.sdrSampleRateIndex = 0;
    c->connectSdrPlayPressed();
    c->runPressed();
    ASSERT_EQ(c->running(), SdrController::Source::SdrPlay);
    AscpPeer peer;
    probe->clearLog();
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    ASSERT_FALSE(probe->lines().empty());
    EXPECT_EQ(probe->names().front(), "stop_demod_tasks") << "before the network receiver is listened for";
    EXPECT_EQ(c->running(), SdrController::Source::None);
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Run));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Stop));
    c->runPressed();
    EXPECT_EQ(c->running(), SdrController::Source::Network);

    // SDRplay asked for again while the receiver runs: the receiver is told to stop first.
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 6));
    probe->clearLog();
    c->connectSdrPlayPressed();
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 7));
    EXPECT_EQ(peer.connections.last().last(), ascp::stopRunMode());
    ASSERT_GE(probe->names().size(), 2u);
    // The receiver's stream leaves the decoder, and the decoder finishes, before SDRplay is asked.
    EXPECT_EQ(probe->lines()[0], "set_udp_decoding(0)");
    EXPECT_EQ(probe->names()[1], "stop_demod_tasks");
    EXPECT_EQ(c->running(), SdrController::Source::None);
    // SDRplay is now the source: the link closes, so SDRplay's run retunes no receiver.
    EXPECT_EQ(c->statusText(), "Not Connected");
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Connect));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Disconnect));
    EXPECT_TRUE(waitFor([&] { return peer.closedConnections == 1; })) << "the link stays open; " << seen(&peer);
    const qsizetype sent = peer.connections.last().size();

    // SDRplay runs without a link; Run is disabled while it runs, and a press then (from code)
    // starts nothing beside it.
    ASSERT_TRUE(c->buttonEnabled(SdrButton::Run));
    c->runPressed();
    EXPECT_EQ(c->running(), SdrController::Source::SdrPlay);
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Run));
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Stop)) << "SDRplay runs and can be stopped";
    probe->clearLog();
    c->runPressed();
    EXPECT_TRUE(probe->lines().empty());
    EXPECT_EQ(peer.connections.size(), 1) << "no new link was opened for SDRplay's run";
    EXPECT_EQ(peer.connections.last().size(), sent);
}

// Run needs a rate to run at: before the receiver has named itself there is none. A header
// that frames nothing is skipped and said, and the name behind it still arrives.
TEST_F(SdrControllerTest, RunWaitsForARateRowAndABadHeaderIsSkippedAndSaid)
{
    AscpPeer peer;
    peer.setSilent(true);
    c->setAddressText(QStringLiteral("127.0.0.1"));
    c->setPortText(QString::number(peer.port()));
    c->connectPressed();
    ASSERT_TRUE(waitFor([&] { return c->statusText() == "Connected" && !peer.connections.isEmpty(); })) << seen(&peer);
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 1));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Run));
    probe->clearLog();
    c->runPressed();
    QApplication::processEvents();
    EXPECT_TRUE(probe->calls("setDemodObjects").empty()) << "no rate-0 plan";
    EXPECT_EQ(peer.connections.last().size(), 1) << "nothing but the name request";
    EXPECT_EQ(c->running(), SdrController::Source::None);

    peer.send(hexBytes("00 00") + AscpPeer::reply(0x0001, QByteArray("NetSDR") + '\0'));
    ASSERT_TRUE(waitFor([&] { return c->rateRows().size() == 6; })) << "6 rate rows wanted; " << seen(&peer);
    EXPECT_EQ(c->statusText(), "Connected: bad message skipped");
    EXPECT_EQ(c->interfaceText(), "Interface: NetSDR");
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Run));
}

// A clock reply too short to read gives no rows of rate 0, and the label says why.
TEST_F(SdrControllerTest, AnAfeDriClockThatCannotBeReadOffersNoRateZero)
{
    for (const char *reply : {"05 00 B0 00 00", "08 00 B0 00 00 00 B4 C4", "09 00 B0 00 00 00 00 00 00"}) {
        SCOPED_TRACE(reply);
        make(quietPeriods());
        AscpPeer peer(QStringLiteral("AFEDRI-SDR"));
        peer.setClockReply(hexBytes(reply));
        ASSERT_NO_FATAL_FAILURE(connectTo(peer));
        EXPECT_EQ(c->interfaceText(), "Interface: AFEDRI-SDR, sample clock could not be read");
        EXPECT_EQ(c->rateRows(), QStringList{"55555.556"});
    }
}

TEST_F(SdrControllerTest, ReadoutFetchesTheSpectrumForTheWatchdog)
{
    probe->setScript({{"readMaxVal", {1234}}},
                     {{"get_dgps_spectrum[0]", {spectrumHex(5, 100), spectrumHex(6, 100), spectrumHex(6, 100)}}});
    c->setWatchdogEnabled(true);
    EXPECT_TRUE(c->watchdogRunning());
    c->connectSdrPlayPressed();
    c->runPressed(); // the readouts are the running source's
    const std::string label = c->watchdogText().toStdString();

    c->readoutTick();
    EXPECT_EQ(c->maxValueText(), "Maximum I/Q Value: 1234");
    EXPECT_EQ(c->spectrum()[0], 5u);
    EXPECT_EQ(c->spectrum()[1023], 100u);
    c->watchdogTick(); // against the zeros of the opening: changed
    c->readoutTick();  // a single bin differs
    c->watchdogTick();
    EXPECT_EQ(c->restartState(), 0);
    EXPECT_EQ(c->watchdogText().toStdString(), label) << "not tripped";

    c->readoutTick(); // frozen
    c->watchdogTick();
    EXPECT_EQ(c->watchdogText(), "Watchdog tripped");
    EXPECT_EQ(c->restartState(), 1);

    c->setWatchdogEnabled(false);
    EXPECT_FALSE(c->watchdogRunning());
}

// The library's level and spectrum are the decoder's, whoever fed it last (a recording): the
// window shows them only while its own source runs.
TEST_F(SdrControllerTest, ReadoutsShowOnlyWhatTheWindowsOwnRunDelivers)
{
    probe->setScript({{"readMaxVal", {14253}}}, {{"get_dgps_spectrum[0]", {spectrumHex(7, 300)}}});
    const auto shows = [&](const char *maxValue, std::uint32_t bin) {
        c->readoutTick();
        EXPECT_EQ(c->maxValueText(), QString::fromLatin1(maxValue));
        EXPECT_EQ(c->spectrum()[1], bin);
    };
    {
        SCOPED_TRACE("nothing connected, after a file decode");
        shows("Maximum I/Q Value: 0", 0);
    }
    AscpPeer peer;
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    {
        SCOPED_TRACE("connected, not running");
        shows("Maximum I/Q Value: 0", 0);
    }
    EXPECT_TRUE(probe->calls("readMaxVal").empty() && probe->calls("get_dgps_spectrum").empty());
    c->runPressed();
    {
        SCOPED_TRACE("running");
        shows("Maximum I/Q Value: 14253", 300);
    }
    c->stopPressed();
    {
        SCOPED_TRACE("stopped");
        shows("Maximum I/Q Value: 0", 0);
    }

    // A watched run whose receiver goes away: the decoder still has that run's last readouts,
    // but none shows, neither while the run waits for the watchdog nor once the watchdog has
    // tripped and its restart still has the stream on (until its Stop step).
    c->setWatchdogEnabled(true);
    c->runPressed();
    {
        SCOPED_TRACE("running, watched");
        shows("Maximum I/Q Value: 14253", 300);
    }
    peer.dropClient();
    ASSERT_TRUE(waitFor([&] { return c->state().phase == SdrRun::Phase::LinkLost; })) << seen(&peer);
    {
        SCOPED_TRACE("the link lost");
        shows("Maximum I/Q Value: 0", 0);
    }
    for (int check = 0; check < 3 && c->state().phase != SdrRun::Phase::Restarting; ++check)
        c->watchdogTick();
    ASSERT_EQ(int(c->state().phase), int(SdrRun::Phase::Restarting));
    ASSERT_TRUE(c->state().streamOn) << "before its Stop step";
    EXPECT_EQ(c->watchdogText(), "Watchdog tripped");
    {
        SCOPED_TRACE("the watchdog tripped");
        shows("Maximum I/Q Value: 0", 0);
    }
}

TEST_F(SdrControllerTest, RestartSequenceStopsReconnectsAndRunsRowZero)
{
    prefs.sdrSampleRateIndex = 3;
    AscpPeer peer;
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    c->runPressed();
    ASSERT_NO_FATAL_FAILURE(waitMessages(peer, 6));
    probe->clearLog();

    // The steps one at a time, as the step timer takes them.  Within the
    // program's two-second steps the stop reaches the receiver before the
    // link is dropped, and its name is back before the rate is set; a test
    // with short steps would race both, so it waits for each.
    c->restartPressed();
    EXPECT_EQ(c->restartState(), 1);
    QStringList labels;
    QObject::connect(c.get(), &SdrController::textsChanged, c.get(), [&] {
        if (labels.isEmpty() || labels.last() != c->watchdogText())
            labels << c->watchdogText();
    });
    c->restartTick();
    ASSERT_TRUE(waitFor([&] { return peer.connections.last().size() == 7; })) << "the Stop step's item; " << seen(&peer);
    c->restartTick();
    ASSERT_TRUE(connectAndAwaitName(peer, [this] { c->restartTick(); }));
    c->restartTick();
    c->restartTick();
    ASSERT_TRUE(waitFor(
        [&] { return c->restartState() == 0 && peer.connections.size() == 2 && peer.connections.last().size() == 6; }))
        << "the sequence's end: restart state " << c->restartState() << ", 2 connections and 6 messages on the last "
        << "wanted; " << seen(&peer);
    EXPECT_EQ(labels, QStringList({"Stop SDR", "Disconnect SDR", "Connect SDR", "Set Sample Rate", "Run SDR"}));
    EXPECT_EQ(peer.connections[0].last(), ascp::stopRunMode());
    EXPECT_EQ(peer.closedConnections, 1);
    EXPECT_EQ(peer.connections[1], QList<QByteArray>{ascp::requestInterfaceName()} + runItems(0, 62500));
    EXPECT_EQ(probe->names(),
              (std::vector<std::string>{"set_udp_decoding", "stop_demod_tasks", "stop_dgps_udp_listening",
                                        "set_udp_sender_address", "start_dgps_udp_listening", "setDemodObjects",
                                        "set_udp_decoding"}));
    EXPECT_EQ(probe->calls("set_udp_decoding"),
              (std::vector<std::string>{"set_udp_decoding(0)", "set_udp_decoding(1)"}))
        << "the network input leaves the decoder at the Stop and feeds it again from the Run";
    EXPECT_EQ(c->selectedRow(), 0);
    EXPECT_EQ(c->watchdogText(), "Run SDR");
}

// The sequence keeps its steps when the receiver is gone, but a Run on a link that did not
// connect starts nothing, and the buttons do not show a run.
TEST_F(SdrControllerTest, ARestartWhoseConnectFailsShowsNothingRunning)
{
    prefs.sdrSampleRateIndex = 0;
    auto peer = std::make_unique<AscpPeer>();
    ASSERT_NO_FATAL_FAILURE(connectTo(*peer));
    c->runPressed();
    ASSERT_NO_FATAL_FAILURE(waitMessages(*peer, 6));
    peer.reset(); // the receiver goes away; its port refuses from now on

    c->restartPressed();
    c->restartTick(); // stop
    c->restartTick(); // disconnect
    c->restartTick(); // connect
    ASSERT_TRUE(waitFor([&] { return c->statusText().startsWith("Error: "); })) << seen();
    probe->clearLog();
    c->restartTick(); // row 0
    c->restartTick(); // run
    EXPECT_EQ(c->restartState(), 0);
    EXPECT_TRUE(c->watchdogText().startsWith("Run ended: restart failed (")) << c->watchdogText().toStdString();
    EXPECT_TRUE(probe->calls("setDemodObjects").empty());
    EXPECT_EQ(c->running(), SdrController::Source::None);
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Connect));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Run));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Stop));
}

// A restart of an SDRplay run brings SDRplay back, even when a network receiver answers at
// the address still in the fields.
TEST_F(SdrControllerTest, ARestartOfAnSdrPlayRunBringsBackSdrPlay)
{
    AscpPeer peer;
    c->setAddressText(QStringLiteral("127.0.0.1"));
    c->setPortText(QString::number(peer.port()));
    prefs.sdrSampleRateIndex = 0;
    c->connectSdrPlayPressed();
    c->runPressed();
    ASSERT_EQ(c->running(), SdrController::Source::SdrPlay);
    probe->clearLog();

    c->restartPressed();
    for (int step = 0; step < 5; ++step) {
        c->restartTick();
        QApplication::processEvents();
    }
    EXPECT_EQ(c->restartState(), 0);
    EXPECT_EQ(c->running(), SdrController::Source::SdrPlay);
    EXPECT_TRUE(c->isSdrPlay());
    EXPECT_EQ(probe->calls("start_sdrplay_receive").size(), 1u);
    EXPECT_TRUE(probe->calls("start_dgps_udp_listening").empty()) << "no network receiver was connected";
    EXPECT_EQ(c->socket().state(), QAbstractSocket::UnconnectedState);
}

TEST_F(SdrControllerTest, PressingRestartDuringASequenceStartsItAgain)
{
    c->restartPressed();
    c->restartTick();
    c->restartTick();
    EXPECT_EQ(c->restartState(), 3);
    c->restartPressed();
    c->restartTick();
    EXPECT_EQ(c->watchdogText(), "Stop SDR");
    EXPECT_EQ(c->restartState(), 2);
}

// While a window shows the input, whatever the link.
TEST_F(SdrControllerTest, AutoSaveRunsOnItsTimerWhateverTheLink)
{
    SdrController::Periods periods = quietPeriods();
    periods.autoSaveMs = 20;
    make(periods);
    c->windowOpened();
    EXPECT_TRUE(waitFor([&] { return autoSaves >= 3; })) << autoSaves << " auto-saves of 3 on a 20 ms timer";
}

// However a run ends (or begins to wait for the watchdog), the auto-save is asked for once,
// after the decoder has finished the run's stream: the decodes since the last periodic save
// do not wait for a timer that a quit or a closed window never lets come.  A restart that
// keeps the run saves nothing between its steps.
TEST_F(SdrControllerTest, EveryEndOfARunAsksForTheAutoSaveOnceTheDecoderHasFinished)
{
    enum class End { Stop, Disconnect, LinkLost, RestartWaits, SdrPlayStop, SdrPlayTakesOver };
    struct Case {
        const char *name;
        End end;
    };
    const Case cases[] = {
        {"Stop", End::Stop},
        {"Disconnect", End::Disconnect},
        {"receiver lost, watchdog off", End::LinkLost},
        {"restart without the receiver, watchdog on: the run waits", End::RestartWaits},
        {"SDRplay Stop", End::SdrPlayStop},
        {"a network run ended by Connect SDRPlay", End::SdrPlayTakesOver},
    };
    prefs.sdrSampleRateIndex = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        int finishedAtSave = -1;
        c = std::make_unique<SdrController>(
            core, prefs,
            [&] {
                ++autoSaves;
                finishedAtSave = int(probe->calls("stop_demod_tasks").size());
            },
            nullptr, quietPeriods());
        auto peer = std::make_unique<AscpPeer>();
        if (k.end == End::SdrPlayStop) {
            c->connectSdrPlayPressed();
        } else {
            ASSERT_NO_FATAL_FAILURE(connectTo(*peer));
        }
        c->setWatchdogEnabled(k.end == End::RestartWaits);
        c->runPressed();
        ASSERT_TRUE(c->hasRun());
        probe->clearLog();
        autoSaves = 0;
        switch (k.end) {
        case End::Stop:
        case End::SdrPlayStop: c->stopPressed(); break;
        case End::Disconnect: c->disconnectPressed(); break;
        case End::LinkLost:
            peer.reset();
            ASSERT_TRUE(waitFor([&] { return !c->hasRun(); })) << seen();
            break;
        case End::RestartWaits:
            peer.reset();
            ASSERT_TRUE(waitFor([&] { return c->state().phase == SdrRun::Phase::LinkLost; })) << seen();
            EXPECT_EQ(autoSaves, 0) << "a lost run kept for the watchdog still holds its decoder";
            c->restartPressed();
            for (int step = 0; step < 3; ++step)
                c->restartTick();
            EXPECT_EQ(autoSaves, 0) << "a restart keeps its run";
            ASSERT_TRUE(waitFor([&] { return c->statusText().startsWith("Error: "); })) << seen();
            c->restartTick();
            c->restartTick();
            ASSERT_EQ(c->state().phase, SdrRun::Phase::Waiting);
            break;
        case End::SdrPlayTakesOver: c->connectSdrPlayPressed(); break;
        }
        EXPECT_EQ(autoSaves, 1);
        EXPECT_GE(finishedAtSave, 1) << "the decoder finished the run's stream before the save";
        c->stopPressed();
        EXPECT_EQ(autoSaves, 1) << "nothing more to save once it has ended";
        c.reset(); // its auto-save refers to this round's counters
    }
}

// Stop with the Watchdog box ticked, pressed while a run whose receiver is away waits for the
// watchdog, or while the watchdog's restart of it is under way: the run ends, and its story
// with it (no later restart names its failure); the watchdog goes on, and while it is armed
// with no run the label says that its next check starts the run, also after such a check
// found no receiver.  Unticking the box ends that, and the label empties.
TEST_F(SdrControllerTest, AStopWithTheWatchdogTickedEndsTheRunAndSaysTheNextCheckStartsIt)
{
    prefs.sdrSampleRateIndex = 0;
    for (const bool duringRestart : {false, true}) {
        SCOPED_TRACE(duringRestart ? "Stop during the restart of the waiting run" : "Stop while the run waits");
        make(quietPeriods());
        auto peer = std::make_unique<AscpPeer>();
        ASSERT_NO_FATAL_FAILURE(connectTo(*peer));
        c->setWatchdogEnabled(true);
        c->runPressed();
        ASSERT_TRUE(c->hasRun());
        peer.reset(); // the receiver goes away; its port refuses from now on
        ASSERT_TRUE(waitFor([&] { return c->state().phase == SdrRun::Phase::LinkLost; })) << seen();
        // A check of the watchdog trips (nothing changes in the spectrum), and its restart
        // finds no receiver at its Connect step.
        const auto restartWithoutReceiver = [&] {
            c->watchdogTick();
            ASSERT_EQ(c->restartState(), 1) << "tripped";
            for (int step = 0; step < 3; ++step)
                c->restartTick();
            ASSERT_TRUE(waitFor([&] { return c->state().link == SdrRun::Link::Down; })) << seen();
            c->restartTick();
            c->restartTick();
            ASSERT_EQ(c->restartState(), 0);
        };
        ASSERT_NO_FATAL_FAILURE(restartWithoutReceiver());
        ASSERT_EQ(int(c->state().phase), int(SdrRun::Phase::Waiting));
        ASSERT_TRUE(c->watchdogText().startsWith("Restart failed (")) << c->watchdogText().toStdString();
        if (duringRestart) {
            c->watchdogTick();
            c->restartTick(); // its Stop step
            ASSERT_EQ(c->restartState(), 2);
        }

        c->stopPressed();
        EXPECT_FALSE(c->hasRun());
        EXPECT_TRUE(c->watchdogRunning());
        EXPECT_FALSE(c->buttonEnabled(SdrButton::Stop));
        EXPECT_EQ(c->watchdogText().toStdString(), kNextCheckWords);
        EXPECT_EQ(int(c->state().lastEnd), int(SdrRun::Ending::None)) << "the user ended the run and why it waited";

        // The next check starts what Run would start, and finds no receiver either.
        ASSERT_NO_FATAL_FAILURE(restartWithoutReceiver());
        EXPECT_FALSE(c->hasRun());
        EXPECT_EQ(c->watchdogText().toStdString(), kNextCheckWords) << "not the ended run's failure";

        c->setWatchdogEnabled(false);
        EXPECT_FALSE(c->watchdogRunning());
        EXPECT_EQ(c->watchdogText().toStdString(), "") << "nothing will start the run now";
        // Restart by hand finds no receiver: no run had ended by itself, so none is named.
        c->restartPressed();
        for (int step = 0; step < 3; ++step)
            c->restartTick();
        ASSERT_TRUE(waitFor([&] { return c->state().link == SdrRun::Link::Down; })) << seen();
        c->restartTick();
        c->restartTick();
        EXPECT_EQ(c->watchdogText().toStdString(), "");
    }
}

// The I/Q decoder's holder through a run's life: Run takes it and is refused while another
// source holds it, a restart keeps it from its Stop to its Run (and leaves another holder's
// decoding alone), Stop gives it back, and so does the end of the run's owner.
TEST_F(SdrControllerTest, RunHoldsTheIqDecoderUntilStopAndARestartKeepsIt)
{
    using Holder = IqDecoderHolder::Source;
    const QByteArray name("SDRplay (simulated)");
    probe->setScript({}, {{"GetSdrPlayDevice[1]", {probe::hex(name.constData(), name.size() + 1)}}});
    IqDecoderHolder decoder;
    ScriptedPrompts prompts;
    c->setDecoderHolder(&decoder, &prompts);
    // Where the restart's Connect step finds no receiver.
    c->setAddressText(QStringLiteral("127.0.0.1"));
    c->setPortText(QString::number(testsupport::freePortCandidate()));
    c->connectSdrPlayPressed();

    // A recording decodes: Run is refused with its name, and starts nothing.
    IqDecoderHolder::Hold recording = decoder.acquire(Holder::Recordings);
    ASSERT_TRUE(recording);
    probe->clearLog();
    c->runPressed();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("the recording queue is decoding")) << prompts.messages[0].toStdString();
    EXPECT_TRUE(probe->calls("setDemodObjects").empty());
    EXPECT_EQ(c->running(), SdrController::Source::None);
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Run));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Stop));
    // A restart meanwhile ends nothing of the recording's, and its Run says why it did not run.
    c->restartPressed();
    for (int step = 0; step < 5; ++step)
        c->restartTick();
    EXPECT_TRUE(probe->calls("stop_demod_tasks").empty());
    EXPECT_EQ(c->watchdogText(), "Run refused: the recording queue is decoding");
    EXPECT_EQ(prompts.messages.size(), 1) << "no message box in an unattended restart";
    EXPECT_EQ(decoder.holder(), Holder::Recordings);
    recording.reset();

    c->runPressed();
    EXPECT_EQ(decoder.holder(), Holder::SdrPlay);
    // Its own restart is not refused, and nothing else can take the decoder between its steps.
    c->restartPressed();
    c->restartTick(); // stop
    EXPECT_EQ(c->running(), SdrController::Source::None);
    EXPECT_FALSE(decoder.acquire(Holder::Recordings));
    for (int step = 0; step < 4; ++step)
        c->restartTick();
    EXPECT_EQ(c->running(), SdrController::Source::SdrPlay);
    EXPECT_EQ(decoder.holder(), Holder::SdrPlay);
    c->stopPressed();
    EXPECT_TRUE(decoder.isFree());

    // The run's owner going ends the run and gives the decoder back; a new one starts free.
    c->runPressed();
    EXPECT_EQ(decoder.holder(), Holder::SdrPlay);
    make(quietPeriods());
    EXPECT_TRUE(decoder.isFree());
    c->setDecoderHolder(&decoder, &prompts);
    c->connectSdrPlayPressed();
    c->runPressed();
    EXPECT_EQ(c->running(), SdrController::Source::SdrPlay);
    c->stopPressed();
    EXPECT_TRUE(decoder.isFree());
    EXPECT_EQ(prompts.messages.size(), 1);
}

// A failed SDRplay start holds nothing, says why and leaves Run to try again; a later run
// that starts no longer shows why the last one ended.
TEST_F(SdrControllerTest, AFailedSdrPlayStartIsShownHoldsNothingAndLeavesRunEnabled)
{
    using Holder = IqDecoderHolder::Source;
    const QByteArray name("SDRplay (simulated)");
    probe->setScript({{"start_sdrplay_receive", {BEACONCORE_SDRPLAY_NOT_SELECTED, BEACONCORE_SDRPLAY_DONE}}},
                     {{"GetSdrPlayDevice[1]", {probe::hex(name.constData(), name.size() + 1)}}});
    IqDecoderHolder decoder;
    ScriptedPrompts prompts;
    c->setDecoderHolder(&decoder, &prompts);
    c->connectSdrPlayPressed();
    c->runPressed();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], "The SDRplay stream could not be started: No device (result 1).");
    EXPECT_TRUE(c->watchdogText().startsWith("Run ended: SDRplay: No device ("))
        << c->watchdogText().toStdString();
    EXPECT_EQ(c->running(), SdrController::Source::None);
    EXPECT_FALSE(c->hasRun());
    EXPECT_TRUE(decoder.isFree());
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Run));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Stop));

    c->runPressed();
    EXPECT_EQ(c->running(), SdrController::Source::SdrPlay);
    EXPECT_EQ(decoder.holder(), Holder::SdrPlay);
    EXPECT_TRUE(c->watchdogText().isEmpty()) << c->watchdogText().toStdString();
    c->stopPressed();
    EXPECT_TRUE(decoder.isFree());
}

} // namespace

namespace {

// A proxy named by the environment (http_proxy, all_proxy) is for the web: the receiver's
// control link goes straight to the receiver whatever it says.
TEST_F(SdrControllerTest, TheReceiversLinkNeverGoesThroughAProxy)
{
    const QHostAddress lan = testsupport::ownNonLoopbackAddress();
    if (lan.isNull())
        GTEST_SKIP() << "this machine has no address but loopback, which Qt never proxies";
    testsupport::ProxyInTheWay proxy;
    AscpPeer peer(QStringLiteral("NetSDR"), lan);
    c->setAddressText(lan.toString());
    c->setPortText(QString::number(peer.port()));
    ASSERT_TRUE(connectAndAwaitName(peer, [this] { c->connectPressed(); }));
    EXPECT_EQ(c->statusText(), "Connected");
    EXPECT_EQ(c->interfaceText(), "Interface: NetSDR");
}

} // namespace

namespace {

int g_socketWarnings = 0;

// The receiver lost during a run with the watchdog off: the run ends and says why, and
// nothing is written to the socket that reports the loss, so Qt has nothing to warn about.
TEST_F(SdrControllerTest, AReceiverLostDuringARunEndsItWithoutWritingToTheDeadLink)
{
    g_socketWarnings = 0;
    struct CountSocketWarnings {
        QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtWarningMsg && (m.contains("QSocketNotifier") || m.contains("QIODevice")))
                ++g_socketWarnings;
        });
        ~CountSocketWarnings() { qInstallMessageHandler(previous); } // also when an assertion ends the test
    } counting;
    prefs.sdrSampleRateIndex = 0;
    auto peer = std::make_unique<AscpPeer>();
    ASSERT_NO_FATAL_FAILURE(connectTo(*peer));
    c->runPressed();
    ASSERT_NO_FATAL_FAILURE(waitMessages(*peer, 6));
    peer.reset(); // the receiver goes away
    ASSERT_TRUE(waitFor([&] { return !c->hasRun(); })) << seen();
    EXPECT_TRUE(c->watchdogText().startsWith("Run ended: link lost (")) << c->watchdogText().toStdString();
    EXPECT_EQ(c->running(), SdrController::Source::None);
    QApplication::processEvents();
    EXPECT_EQ(g_socketWarnings, 0);
}

} // namespace
