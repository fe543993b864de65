// The one I/Q decoder's holder: one hold at a time, given back only by its going.
#include "model/IqDecoderHolder.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Source = IqDecoderHolder::Source;

TEST(IqDecoderHolder, OneHoldAtATimeAndOnlyItsEndGivesTheDecoderBack)
{
    IqDecoderHolder d;
    EXPECT_TRUE(d.isFree());
    EXPECT_FALSE(d.acquire(Source::None)) << "nobody is no holder";
    EXPECT_TRUE(d.isFree());

    const Source all[] = {Source::Recordings, Source::SdrNetwork, Source::SdrPlay, Source::Relay};
    for (const Source holder : all) {
        SCOPED_TRACE(d.nameOf(holder).toStdString());
        IqDecoderHolder::Hold hold = d.acquire(holder);
        ASSERT_TRUE(hold);
        EXPECT_EQ(hold.source(), holder);
        EXPECT_TRUE(d.isHeldBy(hold));
        for (const Source other : all) {
            IqDecoderHolder::Hold refused = d.acquire(other);
            EXPECT_FALSE(refused) << "taken by " << d.nameOf(other).toStdString();
            refused.reset(); // an empty hold gives nothing back
            EXPECT_EQ(d.holder(), holder);
        }
        EXPECT_TRUE(d.refusal().contains(d.nameOf(holder)));

        // Moving the hold moves the run's claim; the moved-from one gives nothing back.
        IqDecoderHolder::Hold kept = std::move(hold);
        hold.reset();
        EXPECT_EQ(d.holder(), holder);
        EXPECT_TRUE(d.isHeldBy(kept));
        EXPECT_FALSE(d.isHeldBy(hold));

        // Assigning over a hold gives back what it held.
        kept = IqDecoderHolder::Hold();
        EXPECT_TRUE(d.isFree());
    }

    // A hold that goes out of scope gives the decoder back.
    {
        IqDecoderHolder::Hold scoped = d.acquire(Source::Relay);
        EXPECT_FALSE(d.isFree());
    }
    EXPECT_TRUE(d.isFree());
}

} // namespace
