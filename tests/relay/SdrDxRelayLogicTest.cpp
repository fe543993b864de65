// The SdrDx IPC replies (whole, split and run together), the one-second
// gatherer of the I/Q tap with its time stamps, the texts of what was lost
// and of the sockets' errors, and the Network Interface window's opening
// fields and stored settings.
#include "model/DateTimeText.h"
#include "model/DefaultPorts.h"
#include "model/PreferencesRecord.h"
#include "relay/IqGatherer.h"
#include "relay/NetworkRelayTexts.h"
#include "relay/SdrDxIpc.h"

#include "beaconcore.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

QByteArray bytes(const char *s, int n) { return QByteArray(s, n); }

TEST(SdrDxIpc, RequestsEndWithOneNul)
{
    EXPECT_EQ(SdrDxIpc::centreRequest(), bytes("center:0\0", 9));
    EXPECT_EQ(SdrDxIpc::rateRequest(), bytes("getsrate:0\0", 11));
}

TEST(SdrDxIpc, RepliesByPrefixAndSecondField)
{
    using K = SdrDxIpc::ReplyKind;
    struct Case {
        QByteArray text;
        K kind;
        int64_t value;
    } cases[] = {
        {bytes("CENTF:305000\0", 13), K::Centre, 305000},
        {"centf:305000", K::Centre, 305000},
        {"srate:62500.9", K::Rate, 62500},
        {bytes("SRate:250000\0:junk", 18), K::Rate, 250000},
        {"srate:abc", K::Rate, 0},
        {"srate", K::Rate, 0},
        {"centf:1:2:3", K::Centre, 1},
        {"centf:-7.9x", K::Centre, -7},
        {"cent:305000", K::Other, 0},
        {"xsrate:1", K::Other, 0},
        {"", K::Other, 0},
    };
    for (const Case &c : cases) {
        const SdrDxIpc::Reply r = SdrDxIpc::parseReply(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(r.value, c.value) << c.text.toStdString();
    }
}

// A reply reaches the relay in any pieces TCP makes of it, and several may
// come in one read: cut the byte stream at every place, into two and into
// single bytes, and the same replies come out whole, in order.
TEST(SdrDxIpc, RepliesAreGatheredUntilTheirNulHoweverTheyAreSplit)
{
    const QByteArray stream("centf:305000\0SRATE:62500\0centf:30\0", 34);
    const QList<QByteArray> whole{"centf:305000", "SRATE:62500", "centf:30"};
    for (int cut = 0; cut <= stream.size(); ++cut) {
        SdrDxIpc::ReplyGatherer g;
        QList<QByteArray> got = g.add(stream.left(cut));
        got += g.add(stream.mid(cut));
        EXPECT_EQ(got, whole) << "cut at " << cut;
        EXPECT_EQ(g.waiting(), 0);
    }
    SdrDxIpc::ReplyGatherer g;
    QList<QByteArray> got;
    for (char c : stream)
        got += g.add(QByteArray(1, c));
    EXPECT_EQ(got, whole);

    // The reported case: the first piece alone is no reply yet.
    SdrDxIpc::ReplyGatherer split;
    EXPECT_TRUE(split.add("centf:30").isEmpty());
    const QList<QByteArray> centre = split.add(QByteArray("5000\0", 5));
    ASSERT_EQ(centre.size(), 1);
    EXPECT_EQ(SdrDxIpc::parseReply(centre[0]).value, 305000);

    // A peer that never ends its text cannot grow the buffer without bound.
    SdrDxIpc::ReplyGatherer endless;
    for (int k = 0; k < 100; ++k)
        endless.add(QByteArray(1000, 'x'));
    EXPECT_LE(endless.waiting(), SdrDxIpc::ReplyGatherer::kMaxReplyBytes);
    EXPECT_EQ(endless.add(QByteArray("srate:64\0", 9)).size(), 1);
}

struct FeedLog {
    std::vector<int32_t> frames;
    std::vector<QByteArray> blocks;
    std::vector<uint32_t> stamps;
    IqGatherer::Feed feed()
    {
        return [this](int32_t n, void *block, uint32_t unixSecond) {
            frames.push_back(n);
            blocks.push_back(QByteArray(static_cast<const char *>(block), int(n) * 4));
            stamps.push_back(unixSecond);
        };
    }
};

QByteArray datagram(int size, int seed)
{
    QByteArray d(size, 0);
    for (int k = 0; k < size; ++k)
        d[k] = char((k * 7 + seed * 13) & 0xff);
    return d;
}

// Seconds are cut and stamped as the library's own UDP input does: the
// smallest whole number of slots that holds a second, stamped with the time
// its first datagram arrived (here 100 datagrams arrive per second from
// 1000 s on, so the second of datagrams 0..244 began at 1000 and ended at
// 1002, the next began at 1002).
TEST(IqGatherer, FeedsEvery245DatagramsAt62500StampedWithTheirFirstDatagram)
{
    FeedLog log;
    IqGatherer g(log.feed());
    g.reset(62500);
    EXPECT_EQ(g.bufferBytes(), 62500 * 20);
    EXPECT_EQ(g.slotsPerSecond(), 245);
    QByteArray expected;
    for (int k = 0; k < 490; ++k) {
        const QByteArray d = datagram(1024, k);
        if (k < 245)
            expected += d;
        EXPECT_EQ(g.take(d, uint32_t(1000 + k / 100)), k == 244 || k == 489) << k;
    }
    ASSERT_EQ(log.frames, (std::vector<int32_t>{62720, 62720}));
    EXPECT_EQ(log.blocks[0], expected);
    EXPECT_EQ(log.stamps, (std::vector<uint32_t>{1000, 1002}));
    EXPECT_EQ(g.dataIndex(), 0);
}

// The rule both paths share, at the edges that matter.
TEST(IqGatherer, SlotsOfOneSecondAreTheLibrarys)
{
    struct Case {
        double rate;
        int32_t count;
    } const cases[] = {{62500, 245}, {256, 1}, {257, 2}, {64, 1}, {2000000, 7813}, {10000000, 39063},
                       {1, 1},       {0, 0},   {-5, 0},  {1e9, 65536}, {4194304, 16384}, {4194305, 16385}};
    for (const Case &c : cases)
        EXPECT_EQ(beaconcore_iq_slots_per_second(c.rate), c.count) << c.rate;
    EXPECT_EQ(beaconcore_iq_slots_per_second(std::nan("")), 0);
    EXPECT_EQ(beaconcore_iq_second_stamp(0, 7, 9), 9u);
    EXPECT_EQ(beaconcore_iq_second_stamp(3, 7, 9), 7u);
    for (int64_t rate : {int64_t(64), int64_t(62500), int64_t(2000000), int64_t(10000000)}) {
        IqGatherer g;
        g.reset(rate);
        EXPECT_EQ(g.slotsPerSecond(), beaconcore_iq_slots_per_second(double(rate)));
        EXPECT_GE(g.bufferBytes(), g.slotsPerSecond() * 1024) << rate;
    }
}

TEST(IqGatherer, KeepsTheLastSlotOfALongDatagramAndZeroFillsAShortOne)
{
    IqGatherer g;
    g.reset(1000);
    g.take(QByteArray(1024, char(0x55)), 0); // fills slot 1 for the zero-fill check below
    g.reset(1000);
    const QByteArray longOne = datagram(1028, 3);
    g.take(longOne, 0);
    EXPECT_EQ(g.dataIndex(), 1024);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(g.buffer()), 1024), longOne.right(1024));

    const QByteArray shortOne = datagram(100, 4);
    g.take(shortOne, 0);
    EXPECT_EQ(g.dataIndex(), 2048);
    const QByteArray slot(reinterpret_cast<const char *>(g.buffer()) + 1024, 1024);
    EXPECT_EQ(slot.left(100), shortOne);
    EXPECT_EQ(slot.mid(100), QByteArray(924, 0));

    g.take(QByteArray(), 0);
    EXPECT_EQ(g.dataIndex(), 3072);
}

TEST(IqGatherer, RatesOutside64To10MillionStoreNothing)
{
    for (int64_t rate : {int64_t(0), int64_t(-5), int64_t(63), int64_t(10000001), int64_t(100000000000)}) {
        FeedLog log;
        IqGatherer g(log.feed());
        g.reset(rate);
        EXPECT_FALSE(g.active()) << rate;
        EXPECT_EQ(g.bufferBytes(), 0);
        EXPECT_FALSE(g.take(datagram(1024, 1), 0));
        EXPECT_EQ(g.dataIndex(), 0);
        EXPECT_TRUE(log.frames.empty());
    }
    // At 64 per second a second plus one slot fits the buffer exactly: every datagram feeds.
    FeedLog log;
    IqGatherer g(log.feed());
    g.reset(64);
    EXPECT_EQ(g.bufferBytes(), 1280);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(g.take(datagram(1024, k), 0));
    EXPECT_EQ(log.frames, (std::vector<int32_t>{256, 256, 256}));
}

TEST(NetworkRelayTexts, OpeningFieldsFromTheSettings)
{
    struct Case {
        int64_t sdrDx, tcp, udp;
        QString address;
        QString wantSdrDx, wantPort, wantIp;
    } cases[] = {
        {1024, 1024, 1024, "10.0.0", "50001", "50000", "def"},
        {1025, 1025, 0, "10.0.0.", "1025", "1025", "10.0.0."},
        {0, 2000, 3000, "", "50001", "3000", "def"},
        {50003, 2000, 1024, "192.168.7.7", "50003", "2000", "192.168.7.7"},
    };
    for (const Case &c : cases) {
        PreferencesRecord prefs;
        prefs.sdrDxUdpPort = c.sdrDx;
        prefs.tcpSocketSdrPort = c.tcp;
        prefs.udpSocketPort = c.udp;
        prefs.tcpSocketSdrAddress = c.address;
        const auto f = NetworkRelayTexts::openingFields(prefs, "def");
        EXPECT_EQ(f.sdrDxPortSdr, c.wantSdrDx);
        EXPECT_EQ(f.port, c.wantPort);
        EXPECT_EQ(f.ip, c.wantIp);
        EXPECT_EQ(f.sdrDxPortIpc, QString::number(DefaultPorts::kSdrDxIpc));
    }
}

TEST(NetworkRelayTexts, StoresTheFieldsWhateverTheyHold)
{
    PreferencesRecord prefs;
    NetworkRelayTexts::Fields f;
    f.ip = "x";
    f.port = "port";
    f.sdrDxPortSdr = "50002.7abc";
    NetworkRelayTexts::storeFields(f, prefs);
    EXPECT_EQ(prefs.tcpSocketSdrAddress, "x");
    EXPECT_EQ(prefs.tcpSocketSdrPort, 0);
    EXPECT_EQ(prefs.udpSocketPort, 0);
    EXPECT_EQ(prefs.sdrDxUdpPort, 50002);
    // A zero port opens the default again.
    EXPECT_EQ(NetworkRelayTexts::openingFields(prefs, "d").port, QString::number(DefaultPorts::kReceiver));
}

// The line of a run's end is read at a glance: the clock alone on the day of
// the end, and on a later day only as much date as tells the day.
TEST(NetworkRelayTexts, ARunsEndSaysWhenInItsShortForm)
{
    const QString why = QStringLiteral("SDR TCP Error 104 (Connection reset by peer)");
    const QDateTime at(QDate(2026, 12, 15), QTime(21, 4, 11));
    EXPECT_EQ(NetworkRelayTexts::runEnded(why, at, QDate(2026, 12, 15)),
              QStringLiteral("SDR TCP Error 104 (Connection reset by peer); run ended 21:04:11"));
    const QString later = NetworkRelayTexts::runEnded(why, at, QDate(2026, 12, 16));
    EXPECT_TRUE(later.startsWith(why + QStringLiteral("; run ended "))) << later.toStdString();
    EXPECT_TRUE(later.endsWith(QStringLiteral(" 21:04:11"))) << later.toStdString();
    EXPECT_EQ(later, why + QStringLiteral("; run ended ") + DateTimeText::shortWhen(at, QDate(2026, 12, 16)));
}

TEST(NetworkRelayTexts, PortsThatCannotRunTheRelay)
{
    struct Case {
        QString port, sdrDx, ipc;
        QString problem; // empty: accepted
    } const cases[] = {
        {"50000", "50001", "58085", ""},
        {"1", "65535", "2", ""},
        {"58085", "50001", "58085", ""}, // the receiver's port may equal SdrDx's IPC port
        {"70000", "50001", "58085", "SDR TCP Port: \"70000\" is not a port. Enter a number from 1 to 65535."},
        {"50000", "0", "58085", "SdrDx SDR TCP Port: \"0\" is not a port. Enter a number from 1 to 65535."},
        {"50000", "50001", "port", "SdrDx IPC TCP Port: \"port\" is not a port. Enter a number from 1 to 65535."},
        {"-1", "50001", "58085", "SDR TCP Port: \"-1\" is not a port. Enter a number from 1 to 65535."},
        {"50001", "50001.9", "58085",
         "SDR TCP Port and SdrDx SDR TCP Port are both 50001. The receiver's I/Q datagrams arrive on the one and "
         "are re-sent to SdrDx on the other, so the two must differ."},
        {"50000", "58085", "58085",
         "SdrDx SDR TCP Port and SdrDx IPC TCP Port are both 58085. This program listens for SdrDx on the one and "
         "asks SdrDx on the other, so the two must differ."},
    };
    for (const Case &c : cases) {
        NetworkRelayTexts::Fields f;
        f.port = c.port;
        f.sdrDxPortSdr = c.sdrDx;
        f.sdrDxPortIpc = c.ipc;
        EXPECT_EQ(NetworkRelayTexts::portProblem(f), c.problem) << c.port.toStdString() << " " << c.sdrDx.toStdString();
    }
}

TEST(NetworkRelayTexts, WhatWasLost)
{
    EXPECT_EQ(NetworkRelayTexts::dropped(0, 0), QString());
    EXPECT_EQ(NetworkRelayTexts::dropped(3, 0), "Dropped: 3 s");
    EXPECT_EQ(NetworkRelayTexts::dropped(0, 1), "Dropped: 1 datagram");
    EXPECT_EQ(NetworkRelayTexts::dropped(3, 412), "Dropped: 3 s, 412 datagrams");
}

// Each socket's error with the system's code and words: Qt's numbers (0 for
// a refused connection) never show.
TEST(NetworkRelayTexts, SocketErrorsInTheSystemsCodeAndWords)
{
    using E = QAbstractSocket;
    const auto words = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
    struct Case {
        QString shown, prefix;
        int code;
        QString suffix = QString();
    } const cases[] = {
        {NetworkRelayTexts::sdrTcpError(E::ConnectionRefusedError), "SDR TCP Error ", 111},
        {NetworkRelayTexts::sdrTcpError(E::RemoteHostClosedError), "SDR TCP Error ", 104},
        {NetworkRelayTexts::sdrTcpError(E::HostNotFoundError), "SDR TCP Error ", 113},
        {NetworkRelayTexts::sdrDxTcpError(E::RemoteHostClosedError), "SdrDx TCP Error ", 104},
        {NetworkRelayTexts::sdrDxTcpError(E::AddressInUseError), "SdrDx TCP Error ", 98},
        {NetworkRelayTexts::udpError(E::AddressInUseError), "UDP Error ", 98},
        {NetworkRelayTexts::udpError(E::SocketAccessError), "UDP Error ", 13},
        {NetworkRelayTexts::sdrDxIpcError(E::ConnectionRefusedError, "127.0.0.1", 58085), "SdrDx IPC TCP Error ", 111,
         " at 127.0.0.1:58085"},
        {NetworkRelayTexts::sdrDxIpcError(E::RemoteHostClosedError, "127.0.0.1", 1), "SdrDx IPC TCP Error ", 104,
         " at 127.0.0.1:1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, c.prefix + QString::number(c.code) + " (" + words(c.code) + ")" + c.suffix);
}

TEST(NetworkRelayTexts, ClockTimes)
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const uint32_t now = NetworkRelayTexts::unixSecondNow();
    EXPECT_GE(int64_t(now), before);
    EXPECT_LE(int64_t(now), QDateTime::currentSecsSinceEpoch());

    const QDateTime local = QDateTime::currentDateTime();
    const double want = double(local.toSecsSinceEpoch() + local.offsetFromUtc() + 2082844800LL);
    EXPECT_NEAR(NetworkRelayTexts::localClockSeconds1904(), want, 2.0);
}

} // namespace
