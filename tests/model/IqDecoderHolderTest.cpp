// The one I/Q decoder's holder: one source at a time, released only by it.
#include "model/IqDecoderHolder.h"

#include <gtest/gtest.h>

namespace {

using Source = IqDecoderHolder::Source;

TEST(IqDecoderHolder, OneSourceHoldsItUntilItLetsGoAndOthersAreRefusedMeanwhile)
{
    IqDecoderHolder d;
    EXPECT_TRUE(d.isFree());
    EXPECT_FALSE(d.acquire(Source::None)) << "nobody is no holder";
    EXPECT_TRUE(d.isFree());

    const Source all[] = {Source::Recordings, Source::SdrNetwork, Source::SdrPlay, Source::Relay};
    for (const Source holder : all) {
        SCOPED_TRACE(d.nameOf(holder).toStdString());
        ASSERT_TRUE(d.acquire(holder));
        EXPECT_TRUE(d.acquire(holder)) << "a holder asking again keeps it";
        for (const Source other : all) {
            if (other == holder)
                continue;
            EXPECT_FALSE(d.acquire(other));
            d.release(other); // not the holder's to give back
            EXPECT_EQ(d.holder(), holder);
        }
        EXPECT_TRUE(d.refusal().contains(d.nameOf(holder)));
        d.release(holder);
        EXPECT_TRUE(d.isFree());
    }
}

} // namespace
