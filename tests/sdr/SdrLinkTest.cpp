/*
 * These tests drive SdrLink through a fixture that turns each written message into spaced hex text
 * and a fake listener that logs each callback in order. Sends are checked for the exact bytes they
 * write and their order, with no later release on a reply. Replies fed to dataAvailable must reach
 * the listener and write nothing. Errors and a receiver that stops reading must set the status
 * text before linkLost. A new connection must drop any half-received message.
 */
#include "sdr/SdrLink.h"
#include "AscpTestUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <map>
#include <string>
#include <vector>

namespace {
// Each callback is logged as "name:argument". linkLost also logs the status text it finds, so the
// log shows whether setStatusText ran first.
struct FakeWindow : SdrLinkListener {
    std::vector<std::string> calls;
    QString status;
    int lost = 0;
    void didConnect() override { calls.push_back("didConnect"); }
    void setInterfaceName(const QString &n) override { calls.push_back("setInterfaceName:" + n.toStdString()); }
    void setAfeDriClockFrequency(std::uint32_t c) override
    {
        calls.push_back("setAfeDriClockFrequency:" + std::to_string(c));
    }
    void setStatusText(const QString &t) override { status = t; }
    void linkLost() override
    {
        ++lost;
        calls.push_back("linkLost:" + status.toStdString());
    }
};

struct LinkFixture : ::testing::Test {
    FakeWindow window;
    std::vector<std::string> written;
    // link is declared after window and written, and members initialize in declaration order, so
    // both exist when its constructor takes them.
    SdrLink link{window, [this](const QByteArray &b) { written.push_back(spacedHex(b).toStdString()); }};
};
} // namespace

TEST_F(LinkFixture, EachSendWritesOneMessageAtOnceInOrder)
{
    link.requestInterfaceName();
    EXPECT_EQ(written, (std::vector<std::string>{"04 20 01 00"}));
    link.sendAck();
    link.startRunMode();
    EXPECT_EQ(written, (std::vector<std::string>{"04 20 01 00", "03 60 00", "08 00 18 00 81 02 00 00"}));
    link.dataAvailable(hexBytes("03 60 01")); // a reply releases nothing more
    EXPECT_EQ(written.size(), 3u);
}

TEST_F(LinkFixture, FrequencyAndRateSendersRememberTheirValues)
{
    link.setCenterFrequency(305000);
    EXPECT_EQ(link.sdrCenterFrequency, 305000);
    link.setCenterFrequencySdr14(300000);
    EXPECT_EQ(link.sdrCenterFrequency, 300000);
    link.setSampleRate(62500);
    EXPECT_EQ(link.sdrSampleRate, 62500);
    EXPECT_EQ(written.back(), "09 00 B8 00 00 24 F4 00 00");
    EXPECT_EQ(link.computeAfeDriSampleRate(108500), 0); // no clock reported yet
    link.afeDriClockFrequency = 80000000;
    // Until afeDriClockFrequency is set, the result is 0. With an 80000000 clock, a request of
    // 108500 must give 108695.
    EXPECT_EQ(link.computeAfeDriSampleRate(108500), 108695);
}

TEST_F(LinkFixture, Ad6620LoadLeavesBackToBack)
{
    link.setAd6620Messages();
    // The AD6620 load writes all 271 messages in one call, none waiting for a reply; only the
    // first and last are pinned.
    ASSERT_EQ(written.size(), 271u);
    EXPECT_EQ(written.front(), "09 A0 00 03 09 00 00 00 00");
    EXPECT_EQ(written.back(), "09 A0 00 03 08 00 00 00 00");
}

TEST_F(LinkFixture, ConnectedTellsTheListenerOnce)
{
    link.connected();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"didConnect"}));
}

// The status says why before the listener hears that the link is gone.
TEST_F(LinkFixture, AnErrorOrAReceiverNotReadingIsShownThenReportedLost)
{
    link.setCenterFrequency(305000);
    link.error(ECONNREFUSED);
    const std::string refused =
        QStringLiteral("Error: %1 (%2)").arg(ECONNREFUSED).arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))).toStdString();
    link.stoppedReading();
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"linkLost:" + refused, "linkLost:Disconnected: receiver not reading"}));
    // Losing the link keeps the remembered center frequency.
    EXPECT_EQ(link.sdrCenterFrequency, 305000);
}

TEST_F(LinkFixture, RepliesReachTheWindowAndWriteNothing)
{
    link.dataAvailable(hexBytes("0B 00 01 00 4E 65 74 53 44 52 00 09 00"));
    link.dataAvailable(hexBytes("B0 00 00 00 B4 C4 04"));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"setInterfaceName:NetSDR", "setAfeDriClockFrequency:80000000"}));
    link.dataAvailable(hexBytes("03 60 01"));
    EXPECT_TRUE(written.empty());
}

TEST_F(LinkFixture, NewConnectionDropsHalfReceivedMessage)
{
    // Six bytes of an eleven-byte reply arrive before the loss.
    link.dataAvailable(hexBytes("0B 00 01 00 4E 65")); // connection lost here
    link.connected();
    window.calls.clear();
    // The full reply after connected() must parse from its own first byte, not be appended to the
    // stale six.
    link.dataAvailable(hexBytes("0B 00 01 00 4E 65 74 53 44 52 00"));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"setInterfaceName:NetSDR"}));
}
