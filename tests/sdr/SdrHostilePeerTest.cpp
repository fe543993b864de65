// The SDR Interface window's logic against receivers that misbehave on purpose: a flood of
// name replies (the event loop keeps turning, the rate list is built once), names that keep
// changing (one list per turn at most, the last name shown), a flood of AFEDRI names and
// clocks from a peer that never reads (one clock request however many names), a peer that
// never reads while the link has to write (dropped, and the window says so).
// SdrController over the probe library; the hostile peer runs on its own thread.  Every flood
// is read to its end, however slowly a busy machine reads it: the tests wait for what was
// read, never for a time.  (How fast a flood is read is bench/sdrflood's and
// bench/afedriflood's figure.)
#include "AscpPeer.h"
#include "HostilePeer.h"
#include "WaitFor.h"
#include "ProbeLog.h"

#include "engine/BeaconCore.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesRecord.h"
#include "sdr/SdrController.h"
#include "sdr/SampleRateTable.h"
#include "sdr/SdrSocket.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/ioctl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

using testsupport::waitFor;

QByteArray nameReply(const char *name) { return AscpPeer::reply(0x0001, QByteArray(name) + '\0'); }

QByteArray clockReply(std::uint32_t hz)
{
    QByteArray p(1, '\0');
    for (int k = 0; k < 4; ++k)
        p.append(char((hz >> (8 * k)) & 0xFF));
    return AscpPeer::reply(0x00B0, p);
}

SdrController::Periods quietPeriods()
{
    SdrController::Periods p;
    p.keepAliveMs = p.readoutMs = p.autoSaveMs = p.restartStepMs = p.watchdogMs = 3600 * 1000;
    return p;
}

// What the event loop did while a peer flooded it, to the flood's end.
struct FloodTurns {
    bool flooded = false;       // the peer wrote 20000 replies while a 5 ms timer fired 20 times
    bool readToTheEnd = false;  // then the controller took and handled every byte the peer sent
    std::uint64_t names = 0;    // replies the peer wrote in all (a reply cut short is never completed)
    int ticks = 0;              // ticks of the 5 ms timer
    int turns = 0;              // passes of the event loop
    int mostListsInATurn = 0;   // rate lists built in one pass, at most
    QString statusWhileFlooded; // the status when the peer was told to end
    qint64 unread = 0;          // bytes the controller had not taken when the turns stopped
};

class SdrHostilePeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = std::make_unique<probe::ProbeSession>(tmp.path().toStdString());
        PreferencesCodec::setDefaults(prefs);
        c = std::make_unique<SdrController>(
            core, prefs, [] {}, nullptr, quietPeriods());
        QObject::connect(c.get(), &SdrController::ratesChanged, [this] { ++listsBuilt; });
    }

    void connectTo(quint16 port)
    {
        c->setAddressText(QStringLiteral("127.0.0.1"));
        c->setPortText(QString::number(port));
        c->connectPressed();
        ASSERT_TRUE(waitFor([&] { return c->socket().state() == QAbstractSocket::ConnectedState; }))
            << "the link stays in state " << int(c->socket().state()) << ", status \"" << c->statusText().toStdString()
            << "\"";
        // The system may let a socket's receive buffer grow to many megabytes (tcp_rmem), all of
        // it a flood's backlog to be read after the flood; a fixed one, still larger than a
        // read pass, keeps that backlog to what a slow machine reads in moments.
        c->socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    }

    // Bytes the peer sent that the controller has not taken yet, as seen from this side: in
    // the kernel's queue of the controller's socket and in the socket's own buffer.
    qint64 unread()
    {
        int queued = 0;
        const qintptr fd = c->socket().socketDescriptor();
        if (fd < 0 || ::ioctl(int(fd), FIONREAD, &queued) != 0)
            queued = 0;
        return queued + c->socket().bytesAvailable();
    }

    // Turns the event loop one pass at a time while the peer floods.  Once the peer has written
    // 20000 replies of `replyBytes` (the socket's buffers hold far fewer: most were taken) and a
    // 5 ms timer has fired 20 times beside them, the flood ran while the loop kept turning, and
    // the peer is told to end: it writes nothing more and closes its side.  The turns go on to
    // the flood's end: the link reports the end of the stream and holds no byte, and a marker
    // queued after that has run (after the last name's queued display).  A slow machine takes
    // as long as it needs; only a minute in which the controller took nothing ends the turns
    // early (readToTheEnd false).
    FloodTurns floodToTheEnd(HostilePeer &peer, std::uint64_t replyBytes)
    {
        FloodTurns t;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&t] { ++t.ticks; });
        tick.start();
        bool markerQueued = false, markerRan = false;
        std::pair<std::uint64_t, qint64> taken{peer.bytesWritten(), unread()};
        QDeadlineTimer patience(std::chrono::minutes(1));
        while (!markerRan) {
            const int before = listsBuilt;
            QApplication::processEvents();
            ++t.turns;
            t.mostListsInATurn = std::max(t.mostListsInATurn, listsBuilt - before);
            if (!t.flooded && peer.bytesWritten() / replyBytes >= 20000 && t.ticks >= 20) {
                t.flooded = true;
                t.statusWhileFlooded = c->statusText();
                peer.finish();
            }
            if (t.flooded && !markerQueued && peer.writingDone() && c->statusText().startsWith("Error: ")
                && c->socket().bytesAvailable() == 0) {
                markerQueued = true;
                QMetaObject::invokeMethod(c.get(), [&markerRan] { markerRan = true; }, Qt::QueuedConnection);
            }
            const std::pair<std::uint64_t, qint64> now{peer.bytesWritten(), unread()};
            if (now != taken) {
                taken = now;
                patience.setRemainingTime(std::chrono::minutes(1));
            } else if (patience.hasExpired()) {
                break;
            }
        }
        t.readToTheEnd = markerRan;
        t.names = peer.bytesWritten() / replyBytes;
        t.unread = unread();
        return t;
    }

    // What a failed flood saw.
    static std::string seen(const FloodTurns &t, const SdrController &c)
    {
        return std::to_string(t.names) + " names sent, " + std::to_string(t.ticks) + " ticks, "
               + std::to_string(t.unread) + " bytes not taken, status \"" + c.statusText().toStdString() + "\"";
    }

    QTemporaryDir tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    BeaconCore core{QStringLiteral(BEACONCORE_PROBE_PATH)};
    PreferencesRecord prefs;
    std::unique_ptr<SdrController> c;
    int listsBuilt = 0;
};

// The same name over and over: the loop keeps turning (a timer keeps firing while the flood is
// read) and the list is built once.
TEST_F(SdrHostilePeerTest, ANameFloodNeitherStallsTheEventLoopNorRebuildsTheList)
{
    HostilePeer peer(nameReply("NetSDR"));
    ASSERT_NO_FATAL_FAILURE(connectTo(peer.port()));
    const FloodTurns turns = floodToTheEnd(peer, 11);
    peer.stop();
    std::printf("name flood: %llu names read, %d timer ticks, %d lists built\n",
                static_cast<unsigned long long>(turns.names), turns.ticks, listsBuilt);
    ASSERT_TRUE(turns.flooded && turns.readToTheEnd) << seen(turns, *c);
    EXPECT_EQ(c->interfaceText(), "Interface: NetSDR");
    EXPECT_EQ(c->rateRows().size(), 6);
    EXPECT_EQ(listsBuilt, 1) << "the same name again changes nothing";
}

// Two names back and forth: each turn of the event loop shows at most one of them and builds
// the list at most once, and when the flood ends the window shows the last name sent, with
// its list.
TEST_F(SdrHostilePeerTest, AlternatingNamesAreShownOncePerTurnAndTheLastOneStays)
{
    HostilePeer peer(nameReply("NetSDR") + nameReply("SDR-IP")); // 11 bytes each
    ASSERT_NO_FATAL_FAILURE(connectTo(peer.port()));
    const FloodTurns turns = floodToTheEnd(peer, 11);
    peer.stop();
    std::printf("alternating names: %llu names sent, %d turns, at most %d lists built in one turn, %d in all\n",
                static_cast<unsigned long long>(turns.names), turns.turns, turns.mostListsInATurn, listsBuilt);
    ASSERT_TRUE(turns.flooded && turns.readToTheEnd) << seen(turns, *c);
    EXPECT_LE(turns.mostListsInATurn, 1);
    const char *last = turns.names % 2 == 1 ? "NetSDR" : "SDR-IP";
    EXPECT_EQ(c->interfaceText(), QStringLiteral("Interface: ") + last) << turns.names << " names";
    EXPECT_EQ(c->rateRows(), SampleRateTable::rowsFor(QString::fromLatin1(last), 0));
}

// Name and clock replies over and over from a peer that reads nothing: the link asks for the
// name, then for the clock once, however many replies it reads, so the peer's not reading
// never fills the link's queue and the link stays up through the flood.
TEST_F(SdrHostilePeerTest, AnAfeDriNameFloodFromAPeerThatDoesNotReadAsksForTheClockOnce)
{
    HostilePeer peer(nameReply("AFEDRI-SDR") + clockReply(80000000)); // 15 + 9 bytes
    qint64 handedToTheSystem = 0;
    QObject::connect(&c->socket(), &QIODevice::bytesWritten, [&](qint64 n) { handedToTheSystem += n; });
    ASSERT_NO_FATAL_FAILURE(connectTo(peer.port()));
    const FloodTurns turns = floodToTheEnd(peer, 15 + 9);
    peer.stop();
    const qint64 asked = handedToTheSystem + c->socket().bytesToWrite();
    std::printf("AFEDRI name flood: %llu names read, %lld bytes written by the link\n",
                static_cast<unsigned long long>(turns.names), static_cast<long long>(asked));
    ASSERT_TRUE(turns.flooded && turns.readToTheEnd) << seen(turns, *c);
    EXPECT_EQ(asked, 8) << "the name request and one clock request, 4 bytes each";
    EXPECT_EQ(turns.statusWhileFlooded, "Connected");
    EXPECT_EQ(c->interfaceText(), "Interface: AFEDRI-SDR 80 MHz");
    EXPECT_EQ(listsBuilt, 1) << "the same name and clock again change nothing";
}

// Names that keep changing, each followed by its clock, make the link ask for the clock again
// and again; a peer that reads none of it is dropped once the bound is reached, and says so.
TEST_F(SdrHostilePeerTest, APeerThatNeverReadsIsDroppedWithAMessage)
{
    HostilePeer peer(nameReply("AFEDRI-SDR") + clockReply(80000000) + nameReply("AFE822x-SDR")
                     + clockReply(76800000));
    ASSERT_NO_FATAL_FAILURE(connectTo(peer.port()));
    // Small kernel buffers, so that the queue in the program fills soon.
    c->socket().setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    qint64 mostQueued = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { mostQueued = std::max(mostQueued, c->socket().bytesToWrite()); });
    watch.start(5);
    EXPECT_TRUE(waitFor([&] { return c->statusText() == "Disconnected: receiver not reading"; }))
        << "status \"" << c->statusText().toStdString() << "\", at most " << mostQueued << " bytes queued of "
        << SdrSocket::kMaxUnsentBytes << " allowed, " << c->socket().bytesToWrite() << " queued now";
    EXPECT_TRUE(waitFor([&] { return peer.clientGone(); }))
        << "the peer's connection stays; the link in state " << int(c->socket().state());
    peer.stop();
    std::printf("peer that never reads: dropped with at most %lld bytes queued\n", static_cast<long long>(mostQueued));
    EXPECT_LE(mostQueued, SdrSocket::kMaxUnsentBytes);
    EXPECT_EQ(c->socket().state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Connect));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Disconnect) || c->buttonEnabled(SdrButton::Run)
                 || c->buttonEnabled(SdrButton::Stop));
}

} // namespace
