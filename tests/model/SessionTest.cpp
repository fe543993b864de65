// The run's shared state: who sets the signal time, and the live runs it keeps.
#include "model/Session.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

using Source = Session::SignalTimeSource;

TEST(Session, TheRunThatTookTheSignalTimeSetsItUntilItsHoldGoes)
{
    Session s;
    EXPECT_EQ(s.signalTimeSource(), Source::None);
    EXPECT_EQ(s.signalTime(), 0.0);
    EXPECT_FALSE(s.takeSignalTime(Source::None));
    EXPECT_FALSE(s.setSignalTime(Session::SignalTimeHold(), 5.0)) << "an empty hold sets nothing";
    EXPECT_EQ(s.signalTime(), 0.0);

    // The relay's clock first: recordings decoded meanwhile do not take turns with it.
    Session::SignalTimeHold relay = s.takeSignalTime(Source::NetworkRelay);
    ASSERT_TRUE(relay);
    EXPECT_TRUE(s.setSignalTime(relay, 3800000000.0));
    EXPECT_FALSE(s.takeSignalTime(Source::Recordings));
    EXPECT_FALSE(s.takeSignalTime(Source::NetworkRelay)) << "one hold at a time, even of the same kind";
    EXPECT_EQ(s.signalTime(), 3800000000.0);
    EXPECT_EQ(s.signalTimeSource(), Source::NetworkRelay);

    // A hold of another session is no hold here.
    Session other;
    Session::SignalTimeHold foreign = other.takeSignalTime(Source::Recordings);
    EXPECT_FALSE(s.setSignalTime(foreign, 1.0));

    // The relay's run ends (its hold goes, moved or not): the recordings may
    // take it; the time stays as the relay left it until they set it.
    Session::SignalTimeHold moved = std::move(relay);
    EXPECT_FALSE(relay);
    EXPECT_TRUE(s.setSignalTime(moved, 3800000001.0));
    moved.reset();
    EXPECT_EQ(s.signalTimeSource(), Source::None);
    EXPECT_EQ(s.signalTime(), 3800000001.0);
    {
        Session::SignalTimeHold recordings = s.takeSignalTime(Source::Recordings);
        EXPECT_TRUE(s.setSignalTime(recordings, 3700000000.0));
        EXPECT_FALSE(s.setSignalTime(moved, 3800000002.0)) << "a hold that went sets nothing";
    }
    EXPECT_EQ(s.signalTimeSource(), Source::None);
    EXPECT_EQ(s.signalTime(), 3700000000.0);
}

TEST(Session, AHoldThatOutlivesItsSessionResetsIntoNothing)
{
    Session::SignalTimeHold late;
    IqDecoderHolder::Hold decoder;
    {
        Session s;
        late = s.takeSignalTime(Source::NetworkRelay);
        decoder = s.iqDecoder().acquire(IqDecoderHolder::Source::Relay);
    }
    late.reset();
    decoder.reset();
    EXPECT_FALSE(late);
}

} // namespace
