// The SDR Interface window's logic against receivers that misbehave on purpose: a flood of
// name replies (the event loop keeps turning, the rate list is built once), names that keep
// changing (one list per turn at most, the last name shown), a flood of
// AFEDRI names and clocks from a peer that never reads (one clock request, a queue that
// stays small),
// a peer that never reads while the link has to write (dropped, and the window says so).
// SdrController over the probe library; the hostile peer runs on its own thread.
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
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using testsupport::waitFor;

// Resident memory of this process in kB, from /proc (0 where there is none).
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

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

// Runs the event loop for `ms` while a 5 ms timer and `sample` watch it: returns the longest
// gap between two ticks of the timer, the event loop's longest stall.
qint64 longestStallWhile(int ms, const std::function<void()> &sample)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        sample();
    });
    tick.start();
    waitFor([&] { return clock.elapsed() >= ms; }, ms + 60000);
    return std::max(longest, clock.elapsed() - last);
}

// What the event loop did while a peer flooded it.
struct FloodTurns {
    bool flooded = false;     // both markers below were reached before the deadline
    std::uint64_t names = 0;  // replies the peer had written by then
    int ticks = 0;            // ticks of a 5 ms timer meanwhile
    int turns = 0;            // passes of the event loop
    int mostListsInATurn = 0; // rate lists built in one pass, at most
};

class SdrHostilePeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = std::make_unique<probe::ProbeSession>(tmp.path().toStdString());
        PreferencesCodec::setDefaults(prefs);
        c = std::make_unique<SdrController>(core, prefs, [] {}, nullptr, quietPeriods());
        QObject::connect(c.get(), &SdrController::ratesChanged, [this] { ++listsBuilt; });
    }

    void connectTo(quint16 port)
    {
        c->setAddressText(QStringLiteral("127.0.0.1"));
        c->setPortText(QString::number(port));
        c->connectPressed();
        ASSERT_TRUE(waitFor([&] { return c->socket().state() == QAbstractSocket::ConnectedState; }));
    }

    // Turns the event loop one pass at a time until the peer has written 20000 replies of
    // `replyBytes` (the socket's buffers hold far fewer: most were taken) and a 5 ms timer has
    // fired 20 times beside them: the flood ran while the loop kept turning.  What the program
    // made of it is asked after readEverythingSent().  Bounded at 60 s for a broken build.
    FloodTurns turnWhileFlooded(const HostilePeer &peer, std::uint64_t replyBytes)
    {
        FloodTurns t;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&t] { ++t.ticks; });
        tick.start();
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            const int before = listsBuilt;
            QApplication::processEvents();
            ++t.turns;
            t.mostListsInATurn = std::max(t.mostListsInATurn, listsBuilt - before);
            t.names = peer.bytesWritten() / replyBytes;
            if (t.names >= 20000 && t.ticks >= 20) {
                t.flooded = true;
                break;
            }
        }
        return t;
    }

    // Ends the flood and returns once the controller has taken every byte the peer sent and
    // handled them: the peer has written its last byte, the link reports the end of the
    // stream and holds no byte, and a marker queued after that has run (after the last
    // name's queued display).
    void readEverythingSent(HostilePeer &peer)
    {
        peer.finish();
        ASSERT_TRUE(waitFor([&] { return peer.writingDone(); }));
        ASSERT_TRUE(waitFor([&] { return c->statusText().startsWith("Error: ") && c->socket().bytesAvailable() == 0; }))
            << c->statusText().toStdString();
        bool marker = false;
        QMetaObject::invokeMethod(c.get(), [&marker] { marker = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitFor([&] { return marker; }));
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
    connectTo(peer.port());
    const FloodTurns turns = turnWhileFlooded(peer, 11);
    readEverythingSent(peer);
    peer.stop();
    std::printf("name flood: %llu names taken, %d timer ticks, %d lists built\n",
                static_cast<unsigned long long>(turns.names), turns.ticks, listsBuilt);
    EXPECT_TRUE(turns.flooded) << turns.names << " names, " << turns.ticks << " ticks";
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
    connectTo(peer.port());
    const FloodTurns turns = turnWhileFlooded(peer, 11);
    readEverythingSent(peer);
    const std::uint64_t names = peer.bytesWritten() / 11; // a reply cut short is never completed
    std::printf("alternating names: %llu names sent, %d turns, at most %d lists built in one turn, %d in all\n",
                static_cast<unsigned long long>(names), turns.turns, turns.mostListsInATurn, listsBuilt);
    EXPECT_TRUE(turns.flooded) << turns.names << " names, " << turns.ticks << " ticks";
    EXPECT_LE(turns.mostListsInATurn, 1);
    peer.stop();
    const char *last = names % 2 == 1 ? "NetSDR" : "SDR-IP";
    EXPECT_EQ(c->interfaceText(), QStringLiteral("Interface: ") + last) << names << " names";
    EXPECT_EQ(c->rateRows(), SampleRateTable::rowsFor(QString::fromLatin1(last), 0));
}

TEST_F(SdrHostilePeerTest, AnAfeDriNameFloodFromAPeerThatDoesNotReadAsksForTheClockOnce)
{
    HostilePeer peer(nameReply("AFEDRI-SDR") + clockReply(80000000));
    const long rssBefore = residentKb();
    connectTo(peer.port());
    qint64 mostQueued = 0;
    longestStallWhile(2000, [&] { mostQueued = std::max(mostQueued, c->socket().bytesToWrite()); });
    const long rssAfter = residentKb();
    const std::uint64_t names = peer.bytesWritten() / (15 + 9);
    peer.stop();
    std::printf("AFEDRI name flood: %llu names taken in 2 s, at most %lld bytes queued to send, RSS %ld -> %ld kB\n",
                static_cast<unsigned long long>(names), static_cast<long long>(mostQueued), rssBefore, rssAfter);
    EXPECT_GT(names, 10000u) << "the flood was read";
    // The name request and one clock request at most wait to be sent.
    EXPECT_LE(mostQueued, 8);
    EXPECT_EQ(c->statusText(), "Connected");
    EXPECT_EQ(c->interfaceText(), "Interface: AFEDRI-SDR 80 MHz");
    EXPECT_EQ(listsBuilt, 1) << "the same name and clock again change nothing";
}

// Names that keep changing, each followed by its clock, make the link ask for the clock again
// and again; a peer that reads none of it is dropped once the bound is reached, and says so.
TEST_F(SdrHostilePeerTest, APeerThatNeverReadsIsDroppedWithAMessage)
{
    HostilePeer peer(nameReply("AFEDRI-SDR") + clockReply(80000000) + nameReply("AFE822x-SDR")
                     + clockReply(76800000));
    connectTo(peer.port());
    // Small kernel buffers, so that the queue in the program fills soon.
    c->socket().setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    qint64 mostQueued = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { mostQueued = std::max(mostQueued, c->socket().bytesToWrite()); });
    watch.start(5);
    EXPECT_TRUE(waitFor([&] { return c->statusText() == "Disconnected: receiver not reading"; }))
        << c->statusText().toStdString();
    EXPECT_TRUE(waitFor([&] { return peer.clientGone(); }));
    peer.stop();
    std::printf("peer that never reads: dropped with at most %lld bytes queued\n", static_cast<long long>(mostQueued));
    EXPECT_LE(mostQueued, SdrSocket::kMaxUnsentBytes);
    EXPECT_EQ(c->socket().state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(c->buttonEnabled(SdrButton::Connect));
    EXPECT_FALSE(c->buttonEnabled(SdrButton::Disconnect) || c->buttonEnabled(SdrButton::Run)
                 || c->buttonEnabled(SdrButton::Stop));
}

} // namespace
