// The SdrDx relay without a window, against fake SdrDx and receiver peers on
// loopback: strangers (127.0.0.2) neither relayed nor decoded, a taken SdrDx
// port shown, sample rates outside 64..10,000,000 refused without a buffer, a
// flood of datagrams that never holds the event loop, the real decoder
// falling behind a heavy search plan shown as dropped seconds, the auto-save
// while a run relays and at every end of one (after the library has decoded
// what the run fed), the signal time taken once a recording lets go of it,
// and nothing started after Quit.
#include "FakePeers.h"
#include "ProxyInTheWay.h"
#include "ProbeLog.h"
#include "RelayStateText.h"

#include "engine/BeaconCore.h"
#include "model/IqDecoderHolder.h"
#include "model/Session.h"
#include "relay/SdrDxRelay.h"
#include "sockets/DatagramDrain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace fakepeers;
using Line = SdrDxRelay::Line;
using State = SdrDxRelay::State;

QByteArray iqDatagram(int seed)
{
    QByteArray d(1024, 0);
    for (int k = 0; k < d.size(); ++k)
        d[k] = char((k * 31 + seed * 7) & 0xff);
    return d;
}

class SdrDxRelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
        probe = std::make_unique<probe::ProbeSession>(dir.path().toStdString());
        makeRelay();
    }
    void TearDown() override { relay.reset(); }

    // A relay over the library binding bound now (a test may rebind it first).
    void makeRelay()
    {
        relay = std::make_unique<SdrDxRelay>(BeaconCore::instance());
        QObject::connect(relay.get(), &SdrDxRelay::statusChanged,
                         [this](Line line, const QString &text, SdrDxRelay::Weight) { lines[line] = text; });
        QObject::connect(relay.get(), &SdrDxRelay::refused, [this](const QString &m) { refusals << m; });
    }

    QString line(Line l) const
    {
        const auto it = lines.find(l);
        return it == lines.end() ? QString() : it->second;
    }

    // What the relay was doing and had done when a wait gave up: its run's
    // state, its lines, what SdrDx was asked and what reached it.
    std::string seen() { return seenOf(*relay, sdrDx); }
    static std::string seenOf(const SdrDxRelay &r, FakeSdrDx &d)
    {
        std::ostringstream out;
        out << "relay " << relaytest::stateText(r.runState()) << "; lines: SdrDx \"" << r.lineText(Line::SdrDx).toStdString()
            << "\", receiver \"" << r.lineText(Line::Receiver).toStdString() << "\", UDP \""
            << r.lineText(Line::UdpSocket).toStdString() << "\", rate \"" << r.lineText(Line::SampleRate).toStdString()
            << "\"; SdrDx asked \"" << QByteArray(d.requests).replace('\0', ' ').toStdString() << "\", "
            << d.takeDatagrams() << " datagrams reached SdrDx, " << r.gatherer().dataIndex() << " bytes gathered";
        return out.str();
    }

    NetworkRelayTexts::Fields fields() const { return fieldsFor(sdrDx, receiver); }
    static NetworkRelayTexts::Fields fieldsFor(const FakeSdrDx &sdrDx, const FakeReceiver &receiver)
    {
        NetworkRelayTexts::Fields f;
        f.ip = QStringLiteral("127.0.0.1");
        f.port = QString::number(receiver.port);
        f.sdrDxPortSdr = QString::number(sdrDx.sdrPort);
        f.sdrDxPortIpc = QString::number(sdrDx.ipcPort);
        return f;
    }

    // Peers up, Start, SdrDx's answers, the receiver and SdrDx connected.
    ::testing::AssertionResult startRelaying()
    {
        if (!sdrDx.start() || !receiver.start())
            return ::testing::AssertionFailure() << "the fake peers found no free ports";
        if (!relay->start(fields()))
            return ::testing::AssertionFailure() << "Start refused: " << refusals.join(" / ").toStdString();
        if (!waitFor([&] { return relay->state() == State::Relaying; }))
            return ::testing::AssertionFailure() << "no relaying after SdrDx's replies: " << seen();
        if (!receiver.accept())
            return ::testing::AssertionFailure() << "the receiver was never connected to: " << seen();
        if (!sdrDx.connectControl())
            return ::testing::AssertionFailure() << "SdrDx's control socket could not bind";
        if (!waitFor([&] { return relay->sdrDxConnection() != nullptr; }))
            return ::testing::AssertionFailure() << "SdrDx's control connection was never taken: " << seen();
        return ::testing::AssertionSuccess();
    }

    // Sends from the receiver in small batches, each seen at SdrDx before the
    // next, so that no socket buffer overflows.
    ::testing::AssertionResult sendPaced(int count, int firstSeed = 0)
    {
        for (int k = 0; k < count; k += 32) {
            const int end = std::min(count, k + 32);
            for (int j = k; j < end; ++j)
                receiver.send(iqDatagram(firstSeed + j));
            const int want = int(sdrDx.received.size()) + end - k;
            if (!waitFor([&] { return sdrDx.takeDatagrams() >= want; }))
                return ::testing::AssertionFailure() << "datagrams " << k << " to " << end - 1 << " of " << count
                                                     << " sent: " << want << " wanted at SdrDx; " << seen();
        }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir dir;
    std::unique_ptr<probe::ProbeSession> probe;
    FakeSdrDx sdrDx;
    FakeReceiver receiver;
    Session session; // given to a relay by the tests that look at its holds; outlives it
    std::unique_ptr<SdrDxRelay> relay;
    std::map<Line, QString> lines;
    QStringList refusals;
};

TEST_F(SdrDxRelayTest, StrangersAreNeitherRelayedNorDecoded)
{
    ASSERT_TRUE(sdrDx.start());
    ASSERT_TRUE(receiver.start());
    ASSERT_TRUE(relay->start(fields()));
    ASSERT_TRUE(waitFor([&] { return relay->state() == State::Relaying; })) << seen();
    ASSERT_TRUE(receiver.accept()) << seen();

    // A stranger takes the place of SdrDx: turned away, its bytes go nowhere.
    QTcpSocket stranger;
    ASSERT_TRUE(stranger.bind(kStranger, 0));
    stranger.connectToHost(kLoopback, sdrDx.sdrPort);
    stranger.write("take over");
    ASSERT_TRUE(waitFor([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }))
        << "the stranger's connection stays in state " << int(stranger.state()) << "; " << seen();
    EXPECT_EQ(relay->sdrDxConnection(), nullptr);
    EXPECT_EQ(line(Line::SdrDx), QString());
    EXPECT_EQ(receiver.control->readAll(), QByteArray());

    // SdrDx itself is still let in.
    ASSERT_TRUE(sdrDx.connectControl());
    ASSERT_TRUE(waitFor([&] { return relay->sdrDxConnection() != nullptr; })) << seen();
    EXPECT_EQ(line(Line::SdrDx), "SdrDx Connected 127.0.0.1");
    sdrDx.control.write("sdrdx");
    QByteArray atReceiver;
    ASSERT_TRUE(waitFor([&] {
        atReceiver += receiver.control->readAll();
        return atReceiver.size() >= 5;
    })) << "SdrDx's 5 bytes at the receiver: \"" << atReceiver.toStdString() << "\"; " << seen();
    EXPECT_EQ(atReceiver, "sdrdx") << "the stranger's bytes, sent first, never came";

    // A stranger's datagrams, then two of the receiver's: only those are
    // re-sent and gathered.  Datagrams to one socket are read in the order
    // sent, so once the receiver's second one is at SdrDx, every stranger's
    // datagram has been dealt with.
    QUdpSocket strangerIq;
    ASSERT_TRUE(strangerIq.bind(kStranger, 0));
    for (int k = 0; k < 100; ++k) {
        strangerIq.writeDatagram(iqDatagram(k), kLoopback, receiver.port);
        if (k % 20 == 19)
            runFor(20);
    }
    const QByteArray fromReceiver = iqDatagram(1000), last = iqDatagram(1001);
    receiver.send(fromReceiver);
    receiver.send(last);
    ASSERT_TRUE(waitFor([&] { return sdrDx.takeDatagrams() >= 2; })) << "the receiver's 2 datagrams: " << seen();
    EXPECT_EQ(sdrDx.received, (QList<QByteArray>{fromReceiver, last}));
    EXPECT_EQ(relay->gatherer().dataIndex(), 2048);
}

TEST_F(SdrDxRelayTest, ATakenSdrDxPortIsShownAndNothingRuns)
{
    ASSERT_TRUE(sdrDx.start());
    ASSERT_TRUE(receiver.start());
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(kLoopback, sdrDx.sdrPort));
    relay->statusTimer()->stop();

    ASSERT_TRUE(relay->start(fields()));
    ASSERT_TRUE(waitFor([&] { return line(Line::SdrDx).startsWith("SdrDx TCP Error "); })) << seen();
    EXPECT_TRUE(line(Line::SdrDx).startsWith("SdrDx TCP Error 98 (" + QString::fromLocal8Bit(std::strerror(EADDRINUSE))
                                             + "); run ended "));
    EXPECT_EQ(relay->state(), State::Idle);
    relay->tick();
    EXPECT_EQ(line(Line::UdpSocket), "UDP Not Bound");

    // The next start connects to the receiver; connections are queued in the
    // order made, so one from the refused start would come first.
    squatter.close();
    ASSERT_TRUE(relay->start(fields()));
    ASSERT_TRUE(waitFor([&] { return relay->state() == State::Relaying; })) << seen();
    ASSERT_TRUE(receiver.accept()) << seen();
    ASSERT_TRUE(sdrDx.connectControl());
    ASSERT_TRUE(waitFor([&] { return relay->sdrDxConnection() != nullptr; })) << seen();
    sdrDx.control.write("sdrdx");
    QByteArray atReceiver;
    EXPECT_TRUE(waitFor([&] {
        atReceiver += receiver.control->readAll();
        return atReceiver == "sdrdx";
    })) << "the first connection the receiver got is the relaying one: the refused start connected nothing; it got \""
        << atReceiver.toStdString() << "\"; " << seen();
}

TEST_F(SdrDxRelayTest, RatesOutsideTheRangeStartAndAllocateNothing)
{
    sdrDx.rateReply = "srate:0";
    ASSERT_TRUE(sdrDx.start());
    ASSERT_TRUE(receiver.start());
    ASSERT_TRUE(relay->start(fields()));
    struct Case {
        QByteArray reply;
        QString shown;
    } const refused[] = {
        {"srate:0", "Sample Rate: 0"},
        {"srate:-5", "Sample Rate: -5"},
        {"srate:100000000", "Sample Rate: 100000000"},
        {"SRATE:1e11", "Sample Rate: 100000000000"},
        {"srate:63.9", "Sample Rate: 63"},
        {"srate:10000001", "Sample Rate: 10000001"},
    };
    for (const Case &c : refused) {
        if (c.reply != sdrDx.rateReply)
            sdrDx.reply(c.reply);
        ASSERT_TRUE(waitFor([&] { return line(Line::SampleRate) == c.shown; }))
            << c.reply.toStdString() << " to show \"" << c.shown.toStdString() << "\"; " << seen();
        EXPECT_EQ(relay->state(), State::Asking);
        EXPECT_EQ(relay->gatherer().bufferBytes(), 0);
        EXPECT_TRUE(probe->calls("setDemodObjects").empty());
    }
    EXPECT_FALSE(receiver.controlServer.hasPendingConnections());

    // The edges of the range start the relay.
    for (int64_t rate : {int64_t(64), int64_t(10000000)}) {
        sdrDx.reply("srate:" + QByteArray::number(qint64(rate)));
        ASSERT_TRUE(waitFor([&] { return relay->gatherer().sampleRate() == rate; }))
            << "the gatherer's rate is " << relay->gatherer().sampleRate() << ", not " << rate << "; " << seen();
        EXPECT_EQ(relay->state(), State::Relaying);
        EXPECT_EQ(relay->gatherer().bufferBytes(), rate * 20);
    }
    EXPECT_EQ(probe->calls("setDemodObjects"),
              (std::vector<std::string>{"setDemodObjects(0,305000,64)", "setDemodObjects(0,305000,10000000)"}));
}

// SdrDx's reply split by TCP: the first piece alone is no reply, and the
// whole value sets the plan.
TEST_F(SdrDxRelayTest, ASplitReplyIsGatheredUntilItsNul)
{
    sdrDx.centreReply.clear();
    ASSERT_TRUE(sdrDx.start());
    ASSERT_TRUE(receiver.start());
    ASSERT_TRUE(relay->start(fields()));
    ASSERT_TRUE(waitFor([&] { return sdrDx.requests.contains("center:0"); })) << seen();
    QStringList centres; // every centre line shown
    QObject::connect(relay.get(), &SdrDxRelay::statusChanged, [&](Line l, const QString &text, SdrDxRelay::Weight) {
        if (l == Line::CentreFreq)
            centres << text;
    });
    sdrDx.ipc->write("centf:30");
    ASSERT_TRUE(sdrDx.ipc->flush());
    // The first piece has reached the relay's socket (acknowledged) and been
    // read from it, before the rest is sent.
    const int sent = int(sdrDx.ipc->socketDescriptor());
    const int got = int(relay->ipcSocket()->socketDescriptor());
    int unacknowledged = -1, unread = -1;
    ASSERT_TRUE(waitFor([&] {
        return sdrDx.ipc->bytesToWrite() == 0 && ::ioctl(sent, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0
               && ::ioctl(got, FIONREAD, &unread) == 0 && unread == 0 && relay->ipcSocket()->bytesAvailable() == 0;
    })) << "the first piece is still on its way: " << sdrDx.ipc->bytesToWrite() << " bytes to write, " << unacknowledged
        << " unacknowledged, " << unread << " unread in the relay's socket, " << relay->ipcSocket()->bytesAvailable()
        << " buffered by it";
    EXPECT_EQ(line(Line::CentreFreq), "Center Freq:");
    EXPECT_FALSE(sdrDx.requests.contains("getsrate:0"));

    sdrDx.ipc->write(QByteArray("5000\0", 5));
    ASSERT_TRUE(waitFor([&] { return relay->state() == State::Relaying; })) << seen();
    EXPECT_EQ(line(Line::CentreFreq), "Center Freq: 305000");
    EXPECT_FALSE(centres.contains("Center Freq: 30")) << centres.join(" / ").toStdString();
    EXPECT_EQ(sdrDx.requests.count("getsrate:0"), 1);
    EXPECT_EQ(probe->calls("setDemodObjects"), (std::vector<std::string>{"setDemodObjects(0,305000,62500)"}));
}

// The I/Q socket's receive buffer holds a second of the fastest stream (or
// as much as the system allows this process), and datagrams the kernel still
// drops are counted and shown beside the library's dropped seconds.
TEST_F(SdrDxRelayTest, TheIqSocketHoldsASecondAndWhatItDropsShows)
{
    ASSERT_TRUE(startRelaying());
    relay->statusTimer()->stop();
    const int fd = int(relay->udpSocket()->socketDescriptor());
    int granted = 0;
    socklen_t len = sizeof granted;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len), 0);
    QFile rmemMax(QStringLiteral("/proc/sys/net/core/rmem_max"));
    ASSERT_TRUE(rmemMax.open(QIODevice::ReadOnly));
    const int64_t cap = 2 * rmemMax.readAll().trimmed().toLongLong();
    const int64_t second = 7813 * 2304; // datagrams of a 2 MS/s second, as the kernel counts them
    EXPECT_GE(granted, std::min(second, cap));

    // A small buffer, filled while the relay cannot read (this thread sends).
    const int small = 4096;
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    constexpr int kSent = 200;
    for (int k = 0; k < kSent; ++k)
        receiver.send(iqDatagram(k));
    // Every datagram sent is either relayed or counted as dropped.
    const auto handled = [&] { return relay->gatherer().dataIndex() / 1024; };
    EXPECT_TRUE(waitFor([&] {
        relay->tick();
        return handled() + relay->droppedDatagrams() == kSent;
    })) << handled() << " relayed, " << relay->droppedDatagrams() << " dropped of " << kSent;
    ASSERT_GT(handled(), 0);
    ASSERT_LT(handled(), kSent);
    EXPECT_EQ(relay->droppedDatagrams(), kSent - handled());
    EXPECT_EQ(line(Line::Dropped), "Dropped: " + QString::number(kSent - handled()) + " datagrams");
}

// A flood from the receiver's address: 40000 datagrams (40 MB, 40 seconds
// at 250000 per second) waiting at once, as after a stall or from a sender
// far faster than the relay.  The event loop must keep turning while they are
// relayed: between two turns (an event that posts itself again each time it
// runs) the relay reads one bounded pass of datagrams, never the whole
// backlog, however fast or loaded the machine.  The relay's socket buffer is
// raised so the backlog fits (root may exceed the system's cap).
TEST_F(SdrDxRelayTest, AFloodOfDatagramsNeverHoldsTheEventLoop)
{
    constexpr int kFlood = 40000;
    sdrDx.rateReply = "srate:250000";
    ASSERT_TRUE(startRelaying());
    sdrDx.datagrams.close(); // SdrDx's copies are not the point here
    const int fd = int(relay->udpSocket()->socketDescriptor());
    const int want = 64 * 1024 * 1024;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) != 0)
        GTEST_SKIP() << "the socket buffer cannot hold the backlog without root";

    for (int k = 0; k < kFlood; ++k)
        receiver.send(iqDatagram(k));

    const auto fed = [&] { return int64_t(probe->calls("feed_new_data_16_bits").size()); };
    const auto relayed = [&] {
        return fed() * relay->gatherer().slotsPerSecond() + relay->gatherer().dataIndex() / IqGatherer::SlotBytes;
    };
    QObject turns;
    int64_t last = relayed(), most = 0, count = 0;
    bool flooding = true;
    std::function<void()> turn = [&] {
        const int64_t now = relayed();
        most = std::max(most, now - last);
        last = now;
        ++count;
        if (flooding)
            QMetaObject::invokeMethod(&turns, turn, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&turns, turn, Qt::QueuedConnection);
    const bool drained = waitFor([&] { return fed() >= kFlood / 977; }, 60000); // 977 slots make a second
    flooding = false;
    QCoreApplication::processEvents();

    std::cout << "flood: " << kFlood << " datagrams, " << fed() << " seconds fed, " << count
              << " turns of the event loop, at most " << most << " datagrams relayed between two\n";
    EXPECT_TRUE(drained) << fed() << " seconds fed of the " << kFlood / 977 << " the flood makes; "
                         << relayed() << " datagrams relayed of " << kFlood;
    EXPECT_LE(most, 2 * DatagramDrain::kPassDatagrams) << "datagrams between two turns of the event loop";
}

// The real library with a search plan too heavy to keep up: twelve seconds
// of I/Q arrive faster than they decode, the library drops the oldest, and
// the relay's status line says how many.
TEST_F(SdrDxRelayTest, ARealDecoderFallingBehindShowsTheDroppedSeconds)
{
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    makeRelay();
    BeaconCore &core = BeaconCore::instance();
    core.set_decodeSteps(-10, 10, 1, 1); // 21 offsets on every channel
    ASSERT_TRUE(startRelaying());
    relay->statusTimer()->stop();
    relay->tick();
    EXPECT_EQ(line(Line::Dropped), QString()) << "nothing dropped before the first second";

    ASSERT_TRUE(sendPaced(12 * 245)); // 245 datagrams make a second at 62500 per second
    relay->tick();
    const int64_t dropped = relay->droppedSeconds();
    EXPECT_GE(dropped, 1);
    EXPECT_LE(dropped, 12);
    EXPECT_EQ(line(Line::Dropped), "Dropped: " + QString::number(dropped) + " s");

    core.set_decodeSteps(0, 0, 1, 1);
    core.stop_demod_tasks();
}

// While a run relays the auto-save is asked every period (6 s in the program, shortened
// here); an idle relay never asks, before its run or after it.
TEST_F(SdrDxRelayTest, TheAutoSaveIsAskedEveryPeriodWhileARunRelaysAndNeverWithoutOne)
{
    int saves = 0, ticks = 0;
    relay->setAutoSave([&saves] { ++saves; });
    relay->setPeriods({20});
    QObject::connect(relay.get(), &SdrDxRelay::ticked, [&ticks] { ++ticks; });
    // Status ticks come every 100 ms: three of them are many periods.
    ASSERT_TRUE(waitFor([&] { return ticks >= 3; })) << ticks << " status ticks of 3";
    EXPECT_EQ(saves, 0) << "asked before any run";

    ASSERT_TRUE(startRelaying());
    EXPECT_TRUE(waitFor([&] { return saves >= 3; })) << "asked " << saves << " times while relaying; " << seen();

    relay->stop();
    const int atEnd = saves; // the end's own ask included
    ticks = 0;
    ASSERT_TRUE(waitFor([&] { return ticks >= 3; })) << ticks << " status ticks of 3 after the run; " << seen();
    EXPECT_EQ(saves, atEnd) << "asked after the run ended";
}

// However a run ends, the library first finishes decoding what the run fed, while the run
// still holds the decoder (nothing else can feed it meanwhile), then the auto-save is asked,
// once; only then is the decoder free.
TEST_F(SdrDxRelayTest, EveryEndOfARunDecodesWhatItFedThenAsksTheAutoSaveOnce)
{
    struct Peers {
        FakeSdrDx sdrDx;
        FakeReceiver receiver;
        QTcpServer tcpSquatter;
        QUdpSocket udpSquatter;
    };
    struct Row {
        const char *name;
        std::function<bool(Peers &)> beforeStart;         // null: nothing
        std::function<void(Peers &, SdrDxRelay &)> end; // null: the start step ends the run
    };
    const Row rows[] = {
        {"Stop", nullptr, [](Peers &, SdrDxRelay &r) { r.stop(); }},
        {"receiver refused", [](Peers &p) { p.receiver.controlServer.close(); return true; }, nullptr},
        {"receiver lost", nullptr, [](Peers &p, SdrDxRelay &) { p.receiver.control->close(); }},
        {"SdrDx gone", nullptr, [](Peers &p, SdrDxRelay &) { p.sdrDx.control.disconnectFromHost(); }},
        {"SdrDx port taken", [](Peers &p) { return p.tcpSquatter.listen(kLoopback, p.sdrDx.sdrPort); }, nullptr},
        {"I/Q port taken",
         [](Peers &p) {
             return p.udpSquatter.bind(QHostAddress::AnyIPv4, p.receiver.port, QAbstractSocket::DontShareAddress);
         },
         nullptr},
        {"Quit", nullptr, [](Peers &, SdrDxRelay &r) { r.quit(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Peers peers;
        ASSERT_TRUE(peers.sdrDx.start());
        ASSERT_TRUE(peers.receiver.start());
        if (row.beforeStart) {
            ASSERT_TRUE(row.beforeStart(peers));
        }
        makeRelay();
        relay->setSession(&session);
        struct Save {
            std::size_t finishedBefore; // stop_demod_tasks calls before the save
            IqDecoderHolder::Source holder;
        };
        std::vector<Save> saves;
        relay->setAutoSave([&] { saves.push_back({probe->calls("stop_demod_tasks").size(), session.iqDecoder().holder()}); });
        probe->clearLog();

        ASSERT_TRUE(relay->start(fieldsFor(peers.sdrDx, peers.receiver)));
        if (row.end) {
            ASSERT_TRUE(waitFor([&] { return relay->state() == State::Relaying; })) << seenOf(*relay, peers.sdrDx);
            ASSERT_TRUE(peers.receiver.accept()) << seenOf(*relay, peers.sdrDx);
            ASSERT_TRUE(peers.sdrDx.connectControl());
            ASSERT_TRUE(waitFor([&] { return relay->sdrDxConnection() != nullptr; })) << seenOf(*relay, peers.sdrDx);
            EXPECT_TRUE(saves.empty()) << "asked before the end";
            row.end(peers, *relay);
        }
        ASSERT_TRUE(waitFor([&] { return !saves.empty(); })) << "the auto-save was never asked: "
                                                             << seenOf(*relay, peers.sdrDx);
        EXPECT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].finishedBefore, 1u) << "the library finished decoding first, once";
        EXPECT_EQ(saves[0].holder, IqDecoderHolder::Source::Relay) << "while the run still held the decoder";
        EXPECT_EQ(relay->state(), State::Idle);
        EXPECT_TRUE(session.iqDecoder().isFree());
        EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::None);
        relay.reset();
    }
}

// A recording that still holds the signal time when the run starts keeps it, with its own
// time, until it lets go; then the run takes it and sets the local clock.
TEST_F(SdrDxRelayTest, ARunTakesTheSignalTimeOnceARecordingLetsGoOfIt)
{
    relay->setSession(&session);
    Session::SignalTimeHold recording = session.takeSignalTime(Session::SignalTimeSource::Recordings);
    ASSERT_TRUE(session.setSignalTime(recording, 1000.0));
    ASSERT_TRUE(startRelaying());
    EXPECT_EQ(session.iqDecoder().holder(), IqDecoderHolder::Source::Relay);
    relay->tick();
    EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::Recordings);
    EXPECT_EQ(session.signalTime(), 1000.0);

    recording.reset();
    ASSERT_TRUE(waitFor([&] { return session.signalTimeSource() == Session::SignalTimeSource::NetworkRelay; }))
        << "the signal time's holder is still " << int(session.signalTimeSource()) << "; " << seen();
    EXPECT_GT(session.signalTime(), 2082844800.0);
    relay->stop();
    EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::None);
}

// After Quit the relay is done: both buttons are off and Start asks SdrDx nothing.
TEST_F(SdrDxRelayTest, AfterQuitNothingStartsAgain)
{
    ASSERT_TRUE(startRelaying());
    EXPECT_TRUE(relay->quit());
    EXPECT_EQ(relay->state(), State::Idle);
    EXPECT_TRUE(relay->buttons() == (RelayRun::Buttons{false, false}));
    EXPECT_FALSE(relay->start(fields()));
    EXPECT_EQ(relay->ipcSocket()->state(), QAbstractSocket::UnconnectedState) << "SdrDx was asked again";
    EXPECT_FALSE(relay->quit());
}

} // namespace

// A proxy named by the environment is for the web: the link to a receiver on the user's
// network goes straight to it, and so does the stream relayed from it.
TEST_F(SdrDxRelayTest, TheReceiversLinkNeverGoesThroughAProxy)
{
    const QHostAddress lan = testsupport::ownNonLoopbackAddress();
    if (lan.isNull())
        GTEST_SKIP() << "this machine has no address but loopback, which Qt never proxies";
    testsupport::ProxyInTheWay proxy;
    ASSERT_TRUE(sdrDx.start());
    ASSERT_TRUE(receiver.start(lan));
    NetworkRelayTexts::Fields f = fields();
    f.ip = lan.toString();
    ASSERT_TRUE(relay->start(f));
    ASSERT_TRUE(waitFor([&] { return relay->state() == State::Relaying; })) << seen();
    ASSERT_TRUE(receiver.accept()) << seen();
    ASSERT_TRUE(sdrDx.connectControl());
    ASSERT_TRUE(waitFor([&] { return relay->sdrDxConnection() != nullptr; })) << seen();
    receiver.send(iqDatagram(1));
    ASSERT_TRUE(waitFor([&] { return sdrDx.takeDatagrams() >= 1; })) << "the receiver's datagram: " << seen();
    sdrDx.control.write("to the receiver");
    QByteArray got;
    ASSERT_TRUE(waitFor([&] {
        got += receiver.control->readAll();
        return got == "to the receiver";
    })) << "the receiver got \"" << got.toStdString() << "\"; " << seen();
}
