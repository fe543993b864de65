// The run's shared state: who sets the signal time.
#include "model/Session.h"

#include <gtest/gtest.h>

namespace {

using Source = Session::SignalTimeSource;

TEST(Session, TheFirstSourceToSetTheSignalTimeKeepsItUntilItsRunEnds)
{
    Session s;
    EXPECT_EQ(s.signalTimeSource(), Source::None);
    EXPECT_EQ(s.signalTime(), 0.0);
    EXPECT_FALSE(s.setSignalTime(Source::None, 5.0));
    EXPECT_EQ(s.signalTime(), 0.0);

    // The relay's clock first: recordings decoded later do not take turns with it.
    EXPECT_TRUE(s.setSignalTime(Source::NetworkRelay, 3800000000.0));
    EXPECT_FALSE(s.setSignalTime(Source::Recordings, 3700000000.0));
    EXPECT_EQ(s.signalTime(), 3800000000.0);
    EXPECT_TRUE(s.setSignalTime(Source::NetworkRelay, 3800000001.0));
    EXPECT_EQ(s.signalTime(), 3800000001.0);
    EXPECT_EQ(s.signalTimeSource(), Source::NetworkRelay);

    // At the end of the relay's run the recordings may take it; the time
    // stays as the relay left it until they do.
    s.releaseSignalTime(Source::Recordings);
    EXPECT_EQ(s.signalTimeSource(), Source::NetworkRelay);
    s.releaseSignalTime(Source::NetworkRelay);
    EXPECT_EQ(s.signalTimeSource(), Source::None);
    EXPECT_EQ(s.signalTime(), 3800000001.0);
    EXPECT_TRUE(s.setSignalTime(Source::Recordings, 3700000000.0));
    EXPECT_FALSE(s.setSignalTime(Source::NetworkRelay, 3800000002.0));
    EXPECT_EQ(s.signalTime(), 3700000000.0);

    // And the other way round in another run.
    Session other;
    EXPECT_TRUE(other.setSignalTime(Source::Recordings, 3700000000.0));
    EXPECT_FALSE(other.setSignalTime(Source::NetworkRelay, 3800000000.0));
    EXPECT_EQ(other.signalTime(), 3700000000.0);
}

} // namespace
