#include "sdr/SdrLink.h"
#include "AscpTestUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <map>
#include <string>
#include <vector>

namespace {
struct FakeWindow : SdrLinkListener {
    std::vector<std::string> calls;
    std::map<SdrButton, bool> enabled{
        {SdrButton::Connect, false}, {SdrButton::Disconnect, true}, {SdrButton::Run, false}, {SdrButton::Stop, true}};
    QString status;
    void didConnect() override { calls.push_back("didConnect"); }
    void setInterfaceName(const QString &n) override { calls.push_back("setInterfaceName:" + n.toStdString()); }
    void setAfeDriClockFrequency(std::uint32_t c) override
    {
        calls.push_back("setAfeDriClockFrequency:" + std::to_string(c));
    }
    void setButtonEnabled(SdrButton b, bool on) override
    {
        enabled[b] = on;
        calls.push_back(std::string(on ? "enable:" : "disable:") + std::to_string(int(b)));
    }
    void setStatusText(const QString &t) override { status = t; }
};

struct LinkFixture : ::testing::Test {
    FakeWindow window;
    std::vector<std::string> written;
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
    EXPECT_EQ(link.computeAfeDriSampleRate(108500), 108695);
}

TEST_F(LinkFixture, Ad6620LoadLeavesBackToBack)
{
    link.setAd6620Messages();
    ASSERT_EQ(written.size(), 271u);
    EXPECT_EQ(written.front(), "09 A0 00 03 09 00 00 00 00");
    EXPECT_EQ(written.back(), "09 A0 00 03 08 00 00 00 00");
}

TEST_F(LinkFixture, ConnectedCallsDidConnectThenSetsButtons)
{
    link.connected();
    ASSERT_EQ(window.calls.size(), 3u);
    EXPECT_EQ(window.calls[0], "didConnect");
    EXPECT_TRUE(window.enabled[SdrButton::Run]);
    EXPECT_FALSE(window.enabled[SdrButton::Stop]);
}

TEST_F(LinkFixture, ErrorShowsCodeAndLeavesOnlyConnectEnabled)
{
    link.setCenterFrequency(305000);
    link.error(ECONNREFUSED);
    EXPECT_EQ(window.status, QStringLiteral("Error: %1 (%2)").arg(ECONNREFUSED).arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))));
    EXPECT_TRUE(window.enabled[SdrButton::Connect]);
    EXPECT_FALSE(window.enabled[SdrButton::Disconnect]);
    EXPECT_FALSE(window.enabled[SdrButton::Run]);
    EXPECT_FALSE(window.enabled[SdrButton::Stop]);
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
    link.dataAvailable(hexBytes("0B 00 01 00 4E 65")); // connection lost here
    link.connected();
    window.calls.clear();
    link.dataAvailable(hexBytes("0B 00 01 00 4E 65 74 53 44 52 00"));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"setInterfaceName:NetSDR"}));
}
